#pragma once

#include <QString>

// The path of one of the plot renderers' GLSL files in the resources (":/pellaris/shaders/"); the
// first call registers the resource, which sits in this static library.
QString plotShaderPath(const char *fileName);
