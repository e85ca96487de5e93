#include "view/view.h"

#include <cmath>

// The view is computed once at start from these constants; only planenormal and scale
// change afterwards (the key loop sets the screen centre once).
static const vector3 startviewdir = {3, 1, 0.5};
static const extended theeyedistance = 10000;
static const extended theplanefactor = extended(0.2);

static vector3 theviewdir = startviewdir;
// The plane normal, eye, plane origin, plane constant and screen axes: what project reads.
static projectionof<extended> theprojection;
static vector3& theplanenormal = theprojection.normal;
static vector3& theeyepoint = theprojection.eye;
static vector3& theplaneorigin = theprojection.origin;
static extended& theplaneconst = theprojection.planeconst;
static vector3& thescreenup = theprojection.up;
static vector3& thescreenright = theprojection.right;
static extended thescale;
static extended thecenterx;
static extended thecentery;

vector3& viewdir() {
    return theviewdir;
}
extended eyedistance() {
    return theeyedistance;
}
extended planefactor() {
    return theplanefactor;
}
vector3& planenormal() {
    return theplanenormal;
}
vector3& eyepoint() {
    return theeyepoint;
}
vector3& planeorigin() {
    return theplaneorigin;
}
extended& planeconst() {
    return theplaneconst;
}
vector3& screenup() {
    return thescreenup;
}
vector3& screenright() {
    return thescreenright;
}
extended& scale() {
    return thescale;
}
extended& centerx() {
    return thecenterx;
}
extended& centery() {
    return thecentery;
}

void resetview() {
    const vector3 zero = {0, 0, 0};
    theviewdir = startviewdir;
    theplanenormal = zero;
    theeyepoint = zero;
    theplaneorigin = zero;
    theplaneconst = 0;
    thescreenup = zero;
    thescreenright = zero;
    thescale = 0;
    thecenterx = 0;
    thecentery = 0;
}

// Lengths go through double for the library's sqrt, as everywhere in the viewer.
static extended length(const vector3& a) {
    return extended(std::sqrt(double((a.x * a.x + a.y * a.y) + a.z * a.z)));
}

static extended dot(const vector3& a, const vector3& b) {
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

// N.F + c: the eye's side of the projection plane, the same for every point projected.
static extended eyeplanevalue() {
    return dot(theplanenormal, theeyepoint) + theplaneconst;
}

// The screen axes are the central projections onto the view plane of the points 10 world
// units from the plane origin along world z (up) and world y (right), taken relative to the
// plane origin and made unit length. t is where the line from the eye meets the plane.
static extended towardplane(extended normalpart) {
    return 1 / (1 - (10 * normalpart) / eyeplanevalue());
}

static extended onplane(extended fromeye, extended t, extended eye, extended origin) {
    return (fromeye * t + eye) - origin;
}

static void makeunit(vector3& a) {
    extended l = length(a);
    a.x = a.x / l;
    a.y = a.y / l;
    a.z = a.z / l;
}

static vector3 upaxis() {
    const vector3& f = theeyepoint;
    const vector3& p0 = theplaneorigin;
    extended t = towardplane(theplanenormal.z);
    vector3 u;
    u.x = onplane(p0.x - f.x, t, f.x, p0.x);
    u.y = onplane(p0.y - f.y, t, f.y, p0.y);
    u.z = onplane((p0.z - f.z) + 10, t, f.z, p0.z);
    makeunit(u);
    return u;
}

static vector3 rightaxis() {
    const vector3& f = theeyepoint;
    const vector3& p0 = theplaneorigin;
    extended t = towardplane(theplanenormal.y);
    vector3 r;
    r.x = onplane(p0.x - f.x, t, f.x, p0.x);
    r.y = onplane((p0.y - f.y) + 10, t, f.y, p0.y);
    r.z = onplane(p0.z - f.z, t, f.z, p0.z);
    makeunit(r);
    return r;
}

void setupview() {
    // The plane normal is the direction before it is made unit length: (3, 1, 0.5).
    theplanenormal = theviewdir;
    makeunit(theviewdir);

    theeyepoint.x = theviewdir.x * theeyedistance;
    theeyepoint.y = theviewdir.y * theeyedistance;
    theeyepoint.z = theviewdir.z * theeyedistance;

    theplaneorigin.x = theplanefactor * theeyepoint.x;
    theplaneorigin.y = theplanefactor * theeyepoint.y;
    theplaneorigin.z = theplanefactor * theeyepoint.z;

    const vector3& n = theplanenormal;
    const vector3& p0 = theplaneorigin;
    theplaneconst = ((-n.x * p0.x) - n.y * p0.y) - n.z * p0.z;

    thescreenup = upaxis();
    thescreenright = rightaxis();

    // Only R is corrected to be perpendicular to U and it is not normalised again, so
    // horizontal distances come out about 0.14 % shorter than vertical ones.
    vector3& u = thescreenup;
    vector3& r = thescreenright;
    extended d = dot(u, r);
    r.x = r.x - d * u.x;
    r.y = r.y - d * u.y;
    r.z = r.z - d * u.z;
}

// The plane normal is read afresh on every call (the arrow keys change it), while the
// plane constant, eye, plane origin and axes keep their set-up values.
void project(extended x, extended y, extended z, extended* h, extended* v) {
    projectof(theprojection, x, y, z, h, v);
}

extended screenx(extended h) {
    return screenxof(h, thescale, thecenterx);
}

extended screeny(extended v) {
    return screenyof(v, thescale, thecentery);
}

int16_t pixelcoordinate(extended value) {
    return pixelcoordinateof(value);
}

pixel mappixel(extended h, extended v) {
    return mappixelof(h, v, thescale, thecenterx, thecentery);
}

pixel projectpixel(extended x, extended y, extended z) {
    extended h = 0;
    extended v = 0;
    project(x, y, z, &h, &v);
    return mappixel(h, v);
}
