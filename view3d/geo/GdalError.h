#pragma once

#include <stdexcept>

namespace gdal {

// Every failure of the geo-raster layer; the message is one fixed English text that the
// terrain's load command shows to the user.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace gdal
