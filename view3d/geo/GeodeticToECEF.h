#pragma once

#include "core/Rotation.h"

// WGS84 longitude and latitude (degrees) and height above the ellipsoid (metres) to
// earth-centred, earth-fixed X, Y, Z in metres.
Vector3 GeodeticToECEF(double longitude, double latitude, double height);
