#pragma once

#include <QByteArray>
#include <QColor>
#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QQuickFramebufferObject>
#include <QRect>
#include <QSize>

#include <any>
#include <initializer_list>
#include <memory>
#include <optional>

class QOpenGLShaderProgram;
class QOpenGLVertexArrayObject;

// The render-thread half of an OpenGL plot (GlPlotItem). It takes the item's published frame when
// its generation differs from the one it holds, clears the item's RGBA8 framebuffer with the
// scissor off, blends into it as Qt Quick expects (premultiplied alpha) and leaves no GL state
// behind. Subclasses create their programs, buffers and vertex arrays in initialize() and draw in
// draw(). A new scene graph brings a new renderer, so resources never outlive their context.
class GlPlotRenderer : public QQuickFramebufferObject::Renderer, protected QOpenGLExtraFunctions
{
public:
    static constexpr int initialBufferBytes = 16384;
    static constexpr int noGeneration = -1;

    ~GlPlotRenderer() override;

    int heldGeneration() const { return m_generation; }
    // How many frames synchronisation has taken so far.
    int framesTaken() const { return m_framesTaken; }

    static bool takesFrame(int heldGeneration, int publishedGeneration);
    // A buffer grows to exactly what a frame needs and never shrinks.
    static qsizetype grownBufferBytes(qsizetype capacityBytes, qsizetype neededBytes);
    // The clip rectangle in target pixels, origin top left: the corner floored, the size ceiled.
    // Empty when the rectangle is invalid or the item size unknown.
    static std::optional<QRect> targetClipRect(const QRect &clipRect, int itemWidth, int itemHeight, QSize target);
    // The same rectangle as a GL scissor, whose origin is the bottom-left corner.
    static std::optional<QRect> scissorRect(const QRect &clipRect, int itemWidth, int itemHeight, QSize target);

protected:
    struct VertexBuffer
    {
        QOpenGLBuffer buffer{QOpenGLBuffer::VertexBuffer};
        qsizetype capacityBytes = 0;
    };

    struct VertexAttribute
    {
        GLuint location;
        GLint components;
        bool unsignedInteger; // read with glVertexAttribIPointer, as the packed colour word is
        int offset;
    };

    GlPlotRenderer();

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override;
    void synchronize(QQuickFramebufferObject *item) override;
    void render() override;

    // Creates what is missing; the context is current. Runs with every new framebuffer.
    virtual void initialize() = 0;
    // Records the draws into the bound framebuffer; the viewport and blending are set.
    virtual void draw(QSize target) = 0;
    // A plot that tests depth asks for a depth buffer; the flat plots need none.
    virtual QOpenGLFramebufferObject::Attachment framebufferAttachment() const
    {
        return QOpenGLFramebufferObject::NoAttachment;
    }
    // The colour the whole target is cleared to, unpremultiplied.
    virtual QColor clearColor() const { return Qt::transparent; }

    QSize targetSize() const { return m_targetSize; }

    // The held frame, or a default one before the first frame was taken.
    template<class Frame>
    const Frame &frame() const
    {
        static const Frame empty{};
        const auto *held = std::any_cast<std::shared_ptr<const Frame>>(&m_frame);
        return held != nullptr && *held ? **held : empty;
    }

    // A dynamic vertex buffer of initialBufferBytes; failureMessage is logged when GL refuses it.
    bool createVertexBuffer(VertexBuffer &vertexBuffer, const char *failureMessage);
    // Grows the buffer to hold neededBytes; recreateMessage is logged when that fails.
    bool reserveVertexBuffer(VertexBuffer &vertexBuffer, qsizetype neededBytes, const char *recreateMessage);
    // Writes the bytes at the offset; false when the buffer does not exist or is too small.
    bool writeVertices(VertexBuffer &vertexBuffer, qsizetype offset, const void *data, qsizetype bytes);
    // Reserve, then write from offset 0: the upload of one array into its own buffer.
    void uploadVertices(VertexBuffer &vertexBuffer, const void *data, qsizetype bytes, const char *recreateMessage);

    // Compiles and links a program from two GLSL files of the resources. A file that cannot be read
    // logs loadMessage with its path; a program that does not compile or link logs linkMessage.
    // The definitions (preprocessor lines) go into both sources right after their #version line,
    // choosing a variant of the shaders. Null unless linked. The renderers of one context share the
    // program of a pair of files and definitions, built by the first that asks and kept while any
    // holds it (each sets its uniforms at every draw): the plots of a window do not each compile
    // the same shaders.
    std::shared_ptr<QOpenGLShaderProgram> buildProgram(const QString &vertexPath, const QString &fragmentPath,
                                                       const char *loadMessage, const char *linkMessage,
                                                       const QByteArray &definitions = {});
    bool createVertexArray(QOpenGLVertexArrayObject &vertexArray);

    void setScissor(const std::optional<QRect> &scissor) { setScissor(*this, scissor); }
    // Draws count vertices from byteOffset of the buffer; skipped when the program, the buffer or the
    // vertex array was not created, or there is nothing to draw.
    void drawArrays(QOpenGLShaderProgram *program, QOpenGLVertexArrayObject &vertexArray, VertexBuffer &vertexBuffer,
                    GLenum mode, qsizetype byteOffset, int count, int stride,
                    std::initializer_list<VertexAttribute> attributes)
    {
        drawArrays(*this, program, vertexArray, vertexBuffer, mode, byteOffset, count, stride, attributes);
    }
    // The same calls through the functions of another context of the share group, current on the
    // calling thread: the buffer is shared, the program and the vertex array are that context's.
    static void setScissor(QOpenGLExtraFunctions &gl, const std::optional<QRect> &scissor);
    static void drawArrays(QOpenGLExtraFunctions &gl, QOpenGLShaderProgram *program,
                           QOpenGLVertexArrayObject &vertexArray, const VertexBuffer &vertexBuffer, GLenum mode,
                           qsizetype byteOffset, int count, int stride,
                           std::initializer_list<VertexAttribute> attributes);
    // The blending render() sets before draw().
    static void setBlending(QOpenGLExtraFunctions &gl);

private:
    bool allocateVertexBuffer(VertexBuffer &vertexBuffer, qsizetype bytes, const char *failureMessage);
    void resetState();

    std::any m_frame;
    int m_generation = noGeneration;
    int m_framesTaken = 0;
    QSize m_targetSize;
    bool m_functionsReady = false;
};
