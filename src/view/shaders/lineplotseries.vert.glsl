#version 330 core
// Positions arrive in normalised device coordinates; the colour is one packed word, red in the top
// byte and alpha in the bottom byte.
//
// With ONE_COLOR_STRIPS defined, the renderer draws each run of one colour (a series' strip
// without the transparent bridges that join it to the next) on its own, its word in the uniform
// u_color: a vertex is then its position alone, with no colour to carry to the fragments and no
// point size, which a software rasteriser pays for in every segment's set-up. The bridges and the
// zero-length segments at the strips' ends draw nothing, so the pixels are the same.
layout(location = 0) in vec2 position;

#ifndef ONE_COLOR_STRIPS
layout(location = 1) in uint color;
out vec4 v_color;
#endif

void main()
{
    gl_Position = vec4(position, 0.0, 1.0);
#ifndef ONE_COLOR_STRIPS
    gl_PointSize = 6.0;
    v_color = vec4(float((color >> 24) & 255u), float((color >> 16) & 255u), float((color >> 8) & 255u),
                   float(color & 255u)) / 255.0;
#endif
}
