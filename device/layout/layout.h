#pragma once

// Where a screen's picture stands in an area of any size (a window, the part of a web page
// kept for it), in device pixels. A screen fills a display shape (4:3 for every adapter, so
// the EGA's pixels are shown taller than wide); its pixels are repeated, never blended.
// Pure rules on numbers: the callers look the shape up.

struct screenshape {
    int width, height;                // the screen in pixels
    int displaywidth, displayheight;  // the shape it fills on the display
};

struct pictureplace {
    int x, y, width, height;  // the picture's rectangle inside the area
};

// The height on the display of a picture of this width; shapewidth is its inverse.
int shapeheight(int picturewidth, const screenshape& shape);
int shapewidth(int pictureheight, const screenshape& shape);

// The largest whole horizontal scale whose picture fits the area; 0 when scale 1 does not.
int wholescale(int areawidth, int areaheight, const screenshape& shape);

// The largest picture of the display shape that fits (at least 1 x 1), centred.
pictureplace fittedplace(int areawidth, int areaheight, const screenshape& shape);

// The picture at the largest whole scale, centred, with a whole number of rows per screen
// row where that comes within a twentieth of the shape's height; an area too small for
// scale 1 gets the fitted picture. What the desktop window shows.
pictureplace wholescaleplace(int areawidth, int areaheight, const screenshape& shape);

// The whole scale's picture when it fills most of the area (at least four fifths of the
// fitted picture's width), else the fitted picture. What the web page shows, where a phone's
// many device pixels would leave a whole scale a small part of the screen.
pictureplace fillingplace(int areawidth, int areaheight, const screenshape& shape);

// The whole scale at which a picture of a fractional scale is drawn, each screen pixel a
// block of that many device pixels each way, before it is shrunk smoothly to its size: the
// next whole scale above its own, so that every screen pixel comes out the same size within
// a device pixel and its edges stay crisp. 0 for a picture at a whole horizontal scale,
// which is a copy of the screen's pixels, and for one smaller than the screen.
int sharpscale(const pictureplace& place, const screenshape& shape);
