// The frame PNGs on Windows, through the Windows Imaging Component: the same 4-bit indexed
// images in the VGA palette as libpng writes elsewhere, with the EGA screens' 4:3 aspect in
// pHYs, so that they decode to the same pixels; reading takes any PNG of at most 16 palette
// colours. A file is encoded in memory, then written through the safe file (a temporary name
// renamed when complete).

#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/contract/adapters.h"
#include "device/contract/palette.h"
#include "device/png/png.h"
#include "device/system/errortext.h"
#include "device/system/safefile.h"

// A COM interface released when it goes out of scope.
template <typename type>
struct held {
    // Stays null until a call fills it through out(), and then owns one reference. Don't copy a
    // held object: both copies would release the same reference.
    type* p = nullptr;
    ~held() {
        if (p != nullptr) {
            p->Release();
        }
    }
    // Hands out the address without releasing what is already there, so use it once, on an empty
    // object.
    type** out() { return &p; }
    type* operator->() const { return p; }
};

static IWICImagingFactory* imagingfactory() {
    // Made on the first call and kept for later ones. After a failure it is still null, so the
    // next call tries again, and callers must be ready for null.
    static IWICImagingFactory* factory = nullptr;
    if (factory == nullptr) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // any apartment already chosen will do
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
    }
    return factory;
}

// pHYs gives pixels per unit, so the narrower pixel has the larger count: in the unknown unit
// as libpng writes it where the encoder takes pHYs by name; else (wine's encoder) through
// the resolution, in pixels per metre with the same ratio (a hundred times the counts, whose
// resolutions in dots per inch the encoder turns back into exactly those numbers).
static bool setaspect(IWICBitmapFrameEncode* frame, int16_t width, int16_t height) {
    const adapter* shown = adapterofsize(width, height);
    // Square pixels and sizes of no adapter need no pHYs, and leaving it out counts as success.
    if (shown == nullptr || shown->pixelwidth == shown->pixelheight) {
        return true;
    }
    held<IWICMetadataQueryWriter> writer;
    if (SUCCEEDED(frame->GetMetadataQueryWriter(writer.out()))) {
        PROPVARIANT value;
        PropVariantInit(&value);
        value.vt = VT_UI4;
        // The counts go crosswise, the height to X and the width to Y. A 640 x 200 screen shown at
        // 4:3 has pixels 5 wide to 12 high, so X gets 12 units for Y's 5.
        value.ulVal = ULONG(shown->pixelheight);
        bool set = SUCCEEDED(writer->SetMetadataByName(L"/pHYs/PixelsPerUnitX", &value));
        value.ulVal = ULONG(shown->pixelwidth);
        set = set && SUCCEEDED(writer->SetMetadataByName(L"/pHYs/PixelsPerUnitY", &value));
        // The unit field is a single byte, unlike the two counts, so the variant's type has to
        // change with the value; 0 is the unknown unit.
        value.vt = VT_UI1;
        value.bVal = 0;
        if (set && SUCCEEDED(writer->SetMetadataByName(L"/pHYs/UnitSpecifier", &value))) {
            return true;
        }
    }
    // A count of 12 becomes 12 * 2.54 = 30.48 dots per inch, which is 1200 pixels per metre; a
    // count of 5 becomes 12.7, or 500 per metre. The ratio of 12 to 5 is kept.
    const double inchespermetre = 0.0254 * 100;
    return SUCCEEDED(frame->SetResolution(shown->pixelheight * inchespermetre,
                                          shown->pixelwidth * inchespermetre));
}

static bool encodepng(IStream* stream, const uint8_t* pixels, int16_t width, int16_t height,
                      std::string* why) {
    IWICImagingFactory* factory = imagingfactory();
    held<IWICBitmapEncoder> encoder;
    held<IWICBitmapFrameEncode> frame;
    held<IWICPalette> palette;
    // The chain stops at the first failure, and its order matters: the encoder needs its stream
    // before it can make a frame, and the frame must be initialized before its size, format,
    // palette or pixels are set.
    if (factory == nullptr ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.out(), nullptr)) ||
        FAILED(frame->Initialize(nullptr)) || FAILED(frame->SetSize(UINT(width), UINT(height)))) {
        *why = "the image encoder cannot be had";
        return false;
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat4bppIndexed;
    WICColor colours[16];
    for (int k = 0; k < 16; k++) {
        // WICColor holds alpha, red, green and blue from the top byte down; 0xFF makes each entry
        // opaque.
        colours[k] = 0xFF000000u | (WICColor(vgapalette[k][0]) << 16) |
                     (WICColor(vgapalette[k][1]) << 8) | WICColor(vgapalette[k][2]);
    }
    // SetPixelFormat may succeed and yet put another format into the variable, the nearest one the
    // encoder supports. The comparison catches that, since the rows packed below are right for 4
    // bits a pixel only.
    if (FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat4bppIndexed ||
        FAILED(factory->CreatePalette(palette.out())) ||
        FAILED(palette->InitializeCustom(colours, 16)) || FAILED(frame->SetPalette(palette.p))) {
        *why = "the encoder takes no 4-bit indexed image";
        return false;
    }
    if (!setaspect(frame.p, width, height)) {
        *why = "the encoder takes no pixel aspect";
        return false;
    }
    // Rounded up, so an odd width gets a byte for its last pixel: 641 pixels take 321 bytes, with
    // the last low half left at zero.
    UINT stride = (UINT(width) + 1) / 2;
    std::vector<BYTE> packed(size_t(stride) * height, 0);
    for (int y = 0; y < height; y++) {
        const uint8_t* source = pixels + size_t(y) * width;
        BYTE* row = packed.data() + size_t(y) * stride;
        for (int x = 0; x < width; x++) {
            // The left pixel of a pair goes into the high half, so 3 followed by 10 gives 0x3A.
            // The |= relies on the buffer starting as zeros, and the mask keeps a value above 15
            // from spilling into its neighbour.
            row[x / 2] |= BYTE((source[x] & 15) << (x % 2 ? 0 : 4));
        }
    }
    // The frame has to be committed before the encoder, and the stream holds a complete PNG only
    // after both.
    if (FAILED(frame->WritePixels(UINT(height), stride, UINT(packed.size()), packed.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
        *why = "the image could not be encoded";
        return false;
    }
    return true;
}

// The bytes an in-memory stream holds.
static bool streambytes(IStream* stream, std::vector<uint8_t>* bytes) {
    STATSTG status;
    // STATFLAG_NONAME leaves out the stream's name, which would otherwise be allocated for the
    // caller to free.
    if (FAILED(stream->Stat(&status, STATFLAG_NONAME))) {
        return false;
    }
    bytes->resize(size_t(status.cbSize.QuadPart));
    LARGE_INTEGER start = {};
    ULONG got = 0;
    // Encoding has moved the stream's position, so it goes back to the start before reading. A
    // short read counts as failure, because a cut PNG must not reach the disk.
    return SUCCEEDED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) &&
           SUCCEEDED(stream->Read(bytes->data(), ULONG(bytes->size()), &got)) &&
           got == bytes->size();
}

int16_t writescreenpng(const char* path, const uint8_t* pixels, int16_t width, int16_t height,
                       std::string* error) {
    if (width <= 0 || height <= 0) {
        *error = std::string("cannot write ") + path + ": empty screen";
        return 0;
    }
    held<IStream> stream;
    std::vector<uint8_t> bytes;
    std::string why;
    // encodepng sets why on each of its failures, so an empty why means the stream could not be
    // made or read back; that is reported as out of memory.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) ||
        !encodepng(stream.p, pixels, width, height, &why) || !streambytes(stream.p, &bytes)) {
        *error = std::string("cannot write ") + path + ": " + (why.empty() ? "out of memory" : why);
        return 0;
    }
    safefile out;
    if (!opensafefile(path, &out)) {
        *error = std::string("cannot write ") + path + ": " + systemerrortext(errno);
        return 0;
    }
    // Cleared so that an older error is not reported as the cause; if the failure sets none, the
    // message falls back on EIO.
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.file) == bytes.size();
    // Called after a short write too, with the outcome passed along, so both paths go through the
    // same close.
    if (!closesafefile(&out, written)) {
        *error = std::string("cannot write ") + path + ": " + systemerrortext(errno ? errno : EIO);
        return 0;
    }
    return 1;
}

// The palette's size and the pixels as one colour number a byte, from an indexed frame of
// 1, 2, 4 or 8 bits a pixel.
static bool decodeframe(IWICBitmapFrameDecode* frame, UINT width, UINT height, int* entries,
                        std::vector<uint8_t>* pixels, std::string* why) {
    IWICImagingFactory* factory = imagingfactory();
    WICPixelFormatGUID format;
    held<IWICPalette> palette;
    UINT colours = 0;
    int bits = 0;
    if (SUCCEEDED(frame->GetPixelFormat(&format))) {
        // Zero stands for any other pixel format, such as true colour, and is refused below.
        bits = format == GUID_WICPixelFormat1bppIndexed   ? 1
               : format == GUID_WICPixelFormat2bppIndexed ? 2
               : format == GUID_WICPixelFormat4bppIndexed ? 4
               : format == GUID_WICPixelFormat8bppIndexed ? 8
                                                          : 0;
    }
    if (bits == 0 || FAILED(factory->CreatePalette(palette.out())) ||
        FAILED(frame->CopyPalette(palette.p)) || FAILED(palette->GetColorCount(&colours))) {
        *why = "not an indexed-colour (palette) image";
        return false;
    }
    // The limit is on the entries in the palette, even if the pixels use fewer of them.
    if (colours > 16) {
        *why = "palette of " + std::to_string(colours) + " colours; at most 16 allowed";
        return false;
    }
    // Rows are padded to whole bytes: 13 pixels of 2 bits are 26 bits, so 4 bytes.
    UINT stride = (width * UINT(bits) + 7) / 8;
    std::vector<BYTE> packed(size_t(stride) * height);
    if (FAILED(frame->CopyPixels(nullptr, stride, UINT(packed.size()), packed.data()))) {
        *why = "the image could not be decoded";
        return false;
    }
    pixels->assign(size_t(width) * height, 0);
    for (UINT y = 0; y < height; y++) {
        const BYTE* row = packed.data() + size_t(y) * stride;
        for (UINT x = 0; x < width; x++) {
            UINT bit = x * UINT(bits);
            // The leftmost pixel sits in the highest bits. At 2 bits a pixel, x = 5 starts at bit
            // 10, which is byte 1 with a shift of 8 - 2 - 2 = 4, and the mask is 3.
            int shift = 8 - bits - int(bit % 8);
            (*pixels)[size_t(y) * width + x] = uint8_t((row[bit / 8] >> shift) & ((1 << bits) - 1));
        }
    }
    *entries = int(colours);
    return true;
}

int16_t readscreenpng(const char* path, std::vector<uint8_t>* pixels, int16_t* width,
                      int16_t* height, std::string* error, int16_t fitwidth, int16_t fitheight) {
    // Opened only for the system's reason when the file is missing or barred; the decoder's
    // failures below share one message that gives no cause.
    FILE* probe = std::fopen(path, "rb");
    if (probe == nullptr) {
        *error = std::string("cannot read ") + path + ": " + systemerrortext(errno);
        return 0;
    }
    std::fclose(probe);
    IWICImagingFactory* factory = imagingfactory();
    // Widening byte by byte is the fallback, kept when the conversion below reports a length of 0.
    std::wstring name(path, path + std::strlen(path));
    int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length > 0) {
        // With -1 as the source length, the count includes the closing zero, so name ends in one;
        // c_str() readers stop there.
        name.resize(size_t(length));
        MultiByteToWideChar(CP_ACP, 0, path, -1, name.data(), length);
    }
    held<IWICBitmapDecoder> decoder;
    held<IWICBitmapFrameDecode> frame;
    UINT w = 0, h = 0;
    if (factory == nullptr ||
        FAILED(factory->CreateDecoderFromFilename(name.c_str(), &GUID_ContainerFormatPng,
                                                  GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  decoder.out())) ||
        FAILED(decoder->GetFrame(0, frame.out())) || FAILED(frame->GetSize(&w, &h))) {
        *error = std::string("cannot read ") + path + ": not a PNG image";
        return 0;
    }
    // fitwidth alone turns this check on; fitheight is ignored when fitwidth is 0.
    if (fitwidth > 0 && (w != UINT(fitwidth) || h != UINT(fitheight))) {
        *error = std::string("cannot read ") + path + ": it is " + std::to_string(w) + " x " +
                 std::to_string(h) + ", not the " + std::to_string(fitwidth) + " x " +
                 std::to_string(fitheight) + " of the screen";
        return 0;
    }
    // The limit on each side lets width and height fit int16_t at the end. The limit on the area
    // bounds the memory: 32767 x 2048 just passes and 32767 x 2049 is refused.
    if (w > 32767 || h > 32767 || uint64_t(w) * h > 64u * 1024 * 1024) {
        *error = std::string("cannot read ") + path + ": image of " + std::to_string(w) + "x" +
                 std::to_string(h) + " pixels is too large";
        return 0;
    }
    int entries = 0;
    std::string why;
    if (!decodeframe(frame.p, w, h, &entries, pixels, &why)) {
        *error = std::string("cannot read ") + path + ": " + why;
        return 0;
    }
    // The bits of a pixel can hold more than the palette has: a 4-bit image with 4 entries can
    // still contain 9. On this refusal *pixels is already filled, but *width and *height are
    // unchanged.
    for (uint8_t value : *pixels) {
        if (value >= entries) {
            *error = std::string("cannot read ") + path + ": pixel of colour number " +
                     std::to_string(value) + " outside its palette of " + std::to_string(entries);
            return 0;
        }
    }
    *width = int16_t(w);
    *height = int16_t(h);
    return 1;
}
