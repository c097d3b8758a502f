#version 330 core
// Positions arrive in normalised device coordinates; the colour is one packed word, red in the top
// byte and alpha in the bottom byte.
//
// With ONE_COLOR_PRIMITIVES defined, every primitive drawn has one colour at all its vertices
// (the series' strips, whose joints between colours are zero-length segments that draw nothing)
// and no points are drawn: the colour is then taken as it is rather than interpolated, and no
// point size is written, which a software rasteriser pays for in every segment's set-up. The
// pixels are the same.
layout(location = 0) in vec2 position;
layout(location = 1) in uint color;

#ifdef ONE_COLOR_PRIMITIVES
flat out vec4 v_color;
#else
out vec4 v_color;
#endif

void main()
{
    gl_Position = vec4(position, 0.0, 1.0);
#ifndef ONE_COLOR_PRIMITIVES
    gl_PointSize = 6.0;
#endif
    v_color = vec4(float((color >> 24) & 255u), float((color >> 16) & 255u), float((color >> 8) & 255u),
                   float(color & 255u)) / 255.0;
}
