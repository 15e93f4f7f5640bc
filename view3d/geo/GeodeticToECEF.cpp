#include "view3d/geo/GeodeticToECEF.h"

#include <cmath>
#include <numbers>

Vector3 GeodeticToECEF(double longitude, double latitude, double height)
{
    constexpr double a = 6378137.0;
    // The published first eccentricity squared, not 2f - f^2 from the flattening: the
    // frame of the flight path and of the terrain must agree to the millimetre.
    constexpr double e2 = 0.006694379990197585;
    const double phi = latitude * std::numbers::pi / 180.0;
    const double lambda = longitude * std::numbers::pi / 180.0;
    const double sinPhi = std::sin(phi);
    const double n = a / std::sqrt(1.0 - e2 * sinPhi * sinPhi);
    return {(n + height) * std::cos(phi) * std::cos(lambda), (n + height) * std::cos(phi) * std::sin(lambda),
            ((1.0 - e2) * n + height) * sinPhi};
}
