#pragma once
// The tests write PNG fixtures with the data tools' own writer, so that no test needs a
// committed binary image and the tools and the tests share one encoder.
#include "tools/zvpng/PngWriter.h"
