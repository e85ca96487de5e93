#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "device/png/png.h"
#include "device/screenshot/screenshot.h"

// The screenshot rule both windows call: the first free numbered name in the pictures folder,
// the notice for the title bar in valid UTF-8 whatever bytes the folder's name has.

namespace {

namespace fs = std::filesystem;

// A home folder of the test's own, whose user-dirs.dirs names the pictures folder given.
struct picturehome {
    fs::path home;
    std::string savedhome;
    picturehome(const std::string& name, const std::string& pictures) {
        home = fs::temp_directory_path() / (name + "_" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home / ".config");
        fs::create_directories(home / pictures);
        FILE* dirs = std::fopen((home / ".config" / "user-dirs.dirs").c_str(), "w");
        std::fprintf(dirs, "XDG_PICTURES_DIR=\"$HOME/%s\"\n", pictures.c_str());
        std::fclose(dirs);
        savedhome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    ~picturehome() {
        setenv("HOME", savedhome.c_str(), 1);
        fs::remove_all(home);
    }
};

const std::vector<uint8_t> pixels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

// A folder named in Latin-1 (not UTF-8) still gets the file, under its own bytes, and the
// title's notice names it with each byte that is no UTF-8 shown as U+FFFD.
TEST(screenshot, AFolderNameThatIsNoUtf8IsShownWithItsBadBytesReplaced) {
    const struct {
        const char* folder;
        const char* shown;
    } cases[] = {
        {"Fotos", "Fotos"},
        {"Imagens \xc3\xa1", "Imagens \xc3\xa1"},  // UTF-8 as it is
        {"Imagens \xe1", "Imagens \xef\xbf\xbd"},  // Latin-1
        {"a\xe1z", "a\xef\xbf\xbdz"},              // a broken character before a letter
        {"\xff\xfe", "\xef\xbf\xbd\xef\xbf\xbd"},  // bytes that begin nothing
        {"b\xe2\x82", "b\xef\xbf\xbd"},            // broken off at the end of the name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        picturehome home("test_screenshot", c.folder);
        for (const char* number : {"0001", "0002"}) {
            std::string notice = savescreenshot("bezierview", pixels.data(), 4, 4);
            std::string file = std::string("/bezierview-") + number + ".png";
            EXPECT_EQ(notice, "Tela salva em " + home.home.string() + "/" + c.shown + file);
            std::vector<uint8_t> read;
            int16_t width = 0, height = 0;
            std::string error;
            std::string saved = (home.home / c.folder).string() + file;
            ASSERT_EQ(readscreenpng(saved.c_str(), &read, &width, &height, &error), 1) << error;
            EXPECT_EQ(read, pixels);
        }
    }
}

// The first free name: one taken by anything (here a folder) is passed over, never replaced.
TEST(screenshot, ATakenNameIsPassedOver) {
    picturehome home("test_screenshot_taken", "Fotos");
    fs::path folder = home.home / "Fotos";
    fs::create_directory(folder / "bezierview-0001.png");
    std::string notice = savescreenshot("bezierview", pixels.data(), 4, 4);
    EXPECT_EQ(notice, "Tela salva em " + (folder / "bezierview-0002.png").string());
    EXPECT_TRUE(fs::is_directory(folder / "bezierview-0001.png"));
}
