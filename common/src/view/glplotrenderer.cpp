/*
 * Runs a plot's frame cycle on the render thread and gives subclasses the GL helpers they draw
 * with. synchronize() takes over the item's published frame; render() clears the target, sets
 * viewport and blending, hands over to draw() and resets the state. render() does nothing until
 * createFramebufferObject() has resolved the GL functions. Vertex data goes through
 * reserveVertexBuffer, which reallocates a buffer that is too small, and then writeVertices.
 * Linked programs are shared through one map for all render threads, so each access to it holds
 * programsMutex.
 */
#include "glplotrenderer.h"

#include "glplotitem.h"

#include <QDebug>
#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

GlPlotRenderer::GlPlotRenderer() = default;

GlPlotRenderer::~GlPlotRenderer() = default;

bool GlPlotRenderer::takesFrame(int heldGeneration, int publishedGeneration)
{
    // Only equality counts: a generation that goes back is a new frame too.
    return heldGeneration != publishedGeneration;
}

qsizetype GlPlotRenderer::grownBufferBytes(qsizetype capacityBytes, qsizetype neededBytes)
{
    // The old capacity comes back whenever the data fits, which reserveVertexBuffer reads as
    // nothing to do: with 16384 held, 10000 needed gives 16384 and 20000 gives 20000.
    return std::max(capacityBytes, neededBytes);
}

std::optional<QRect> GlPlotRenderer::targetClipRect(const QRect &clipRect, int itemWidth, int itemHeight, QSize target)
{
    // Tested before the divisions below, so an item size of zero never reaches them.
    if (!clipRect.isValid() || itemWidth <= 0 || itemHeight <= 0)
        return std::nullopt;
    const float sx = float(target.width()) / float(itemWidth);
    const float sy = float(target.height()) / float(itemHeight);
    // With an item 200 wide on a target 300 wide the scale is 1.5: x = 5 becomes floor(7.5) = 7
    // and a width of 11 becomes ceil(16.5) = 17.
    return QRect(int(std::floor(float(clipRect.x()) * sx)), int(std::floor(float(clipRect.y()) * sy)),
                 int(std::ceil(float(clipRect.width()) * sx)), int(std::ceil(float(clipRect.height()) * sy)));
}

std::optional<QRect> GlPlotRenderer::scissorRect(const QRect &clipRect, int itemWidth, int itemHeight, QSize target)
{
    const std::optional<QRect> rect = targetClipRect(clipRect, itemWidth, itemHeight, target);
    if (!rect)
        return std::nullopt;
    // On a target 400 high, a rectangle at y = 10 with height 100 ends 110 below the top, so its
    // GL origin is 400 - 100 - 10 = 290.
    return QRect(rect->x(), target.height() - rect->height() - rect->y(), rect->width(), rect->height());
}

QOpenGLFramebufferObject *GlPlotRenderer::createFramebufferObject(const QSize &size)
{
    // Resolving needs a current context, which the constructor cannot count on; the flag spares
    // later framebuffers the work.
    if (!m_functionsReady) {
        initializeOpenGLFunctions();
        m_functionsReady = true;
    }
    m_targetSize = size;
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(framebufferAttachment());
    format.setInternalTextureFormat(GL_RGBA8);
    auto *framebuffer = new QOpenGLFramebufferObject(size, format);
    // Comes after m_targetSize is set, so targetSize() is already right in a subclass's
    // initialize().
    initialize();
    return framebuffer;
}

void GlPlotRenderer::synchronize(QQuickFramebufferObject *item)
{
    const auto *plot = qobject_cast<const GlPlotItem *>(item);
    // The held generation starts at -1 and an unpublished item reports 0, so the first call takes
    // even an empty frame, for which frame() returns its default.
    if (plot == nullptr || !takesFrame(m_generation, plot->publishedGeneration()))
        return;
    m_generation = plot->publishedGeneration();
    // Needs no lock, as Qt Quick blocks the GUI thread while it synchronises. The copy shares
    // ownership, so this frame stays alive when the item publishes the next one.
    m_frame = plot->publishedFrameData();
    ++m_framesTaken;
}

void GlPlotRenderer::render()
{
    if (!m_functionsReady)
        return;
    // A GL clear obeys the scissor; the whole target is cleared.
    glDisable(GL_SCISSOR_TEST);
    const QColor clear = clearColor().toRgb();
    const float alpha = clear.alphaF();
    // Premultiplied by hand, since blending does not touch a clear: pure red at alpha 0.5 is
    // cleared to (0.5, 0, 0, 0.5).
    glClearColor(clear.redF() * alpha, clear.greenF() * alpha, clear.blueF() * alpha, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, m_targetSize.width(), m_targetSize.height());
    setBlending(*this);
    draw(m_targetSize);
    resetState();
}

void GlPlotRenderer::setBlending(QOpenGLExtraFunctions &gl)
{
    // Qt Quick composites the texture as premultiplied: the colour is weighted by its alpha, and the
    // target's alpha only ever gains coverage, so a transparent vertex leaves what lies below intact.
    gl.glEnable(GL_BLEND);
    gl.glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where the colour
    // factors would give 0.5.
    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void GlPlotRenderer::resetState()
{
    // The enabled attributes belong to the vertex array, so unbinding it puts them out of reach of
    // whoever draws next in this context.
    glBindVertexArray(0);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

bool GlPlotRenderer::allocateVertexBuffer(VertexBuffer &vertexBuffer, qsizetype bytes, const char *failureMessage)
{
    vertexBuffer.buffer.destroy();
    // Stays zero when create() fails, so the next reserve is sized by what it needs and not by the
    // lost buffer.
    vertexBuffer.capacityBytes = 0;
    if (!vertexBuffer.buffer.create()) {
        qCritical("%s", failureMessage);
        return false;
    }
    vertexBuffer.buffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    vertexBuffer.buffer.bind();
    vertexBuffer.buffer.allocate(int(bytes));
    vertexBuffer.buffer.release();
    vertexBuffer.capacityBytes = bytes;
    return true;
}

bool GlPlotRenderer::createVertexBuffer(VertexBuffer &vertexBuffer, const char *failureMessage)
{
    return allocateVertexBuffer(vertexBuffer, initialBufferBytes, failureMessage);
}

bool GlPlotRenderer::reserveVertexBuffer(VertexBuffer &vertexBuffer, qsizetype neededBytes, const char *recreateMessage)
{
    const qsizetype bytes = grownBufferBytes(vertexBuffer.capacityBytes, neededBytes);
    // Equal sizes are not enough: 0 == 0 also holds for a buffer never created. Growing discards
    // the old contents, so a caller that writes in pieces reserves the total first.
    if (bytes == vertexBuffer.capacityBytes && vertexBuffer.buffer.isCreated())
        return true;
    return allocateVertexBuffer(vertexBuffer, bytes, recreateMessage);
}

bool GlPlotRenderer::writeVertices(VertexBuffer &vertexBuffer, qsizetype offset, const void *data, qsizetype bytes)
{
    if (!vertexBuffer.buffer.isCreated() || offset + bytes > vertexBuffer.capacityBytes)
        return false;
    vertexBuffer.buffer.bind();
    vertexBuffer.buffer.write(int(offset), data, int(bytes));
    vertexBuffer.buffer.release();
    return true;
}

void GlPlotRenderer::uploadVertices(VertexBuffer &vertexBuffer, const void *data, qsizetype bytes,
                                    const char *recreateMessage)
{
    // Rounds down to whole four-byte words, the size of a float or unsigned component: 10 bytes
    // become 8, and 3 become 0, which leaves the buffer as it was.
    bytes = bytes / 4 * 4;
    if (bytes == 0)
        return;
    if (reserveVertexBuffer(vertexBuffer, bytes, recreateMessage))
        writeVertices(vertexBuffer, 0, data, bytes);
}

namespace {

std::optional<QByteArray> readShaderFile(const QString &path, const char *loadMessage, const QByteArray &definitions)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << loadMessage << path;
        return std::nullopt;
    }
    QByteArray source = file.readAll();
    if (!definitions.isEmpty()) {
        // GLSL wants #version before anything else, the preprocessor's lines included.
        qsizetype at = 0;
        if (source.startsWith("#version")) {
            // Without a line break indexOf would return -1, and the definitions would land at 0,
            // ahead of #version.
            if (!source.contains('\n'))
                source.append('\n');
            at = source.indexOf('\n') + 1;
        }
        // The closing line break keeps the last definition from running into the source line after
        // it.
        source.insert(at, definitions.endsWith('\n') ? definitions : definitions + '\n');
    }
    return source;
}

// The linked programs by context and files. Each window renders on its own thread.
struct ProgramKey
{
    const QOpenGLContext *context;
    QString vertexPath;
    QString fragmentPath;
    QByteArray definitions;
    bool operator<(const ProgramKey &other) const
    {
        return std::tie(context, vertexPath, fragmentPath, definitions)
            < std::tie(other.context, other.vertexPath, other.fragmentPath, other.definitions);
    }
};
std::mutex programsMutex;
// Weak, so the renderers alone keep a program alive and the map only finds it again.
std::map<ProgramKey, std::weak_ptr<QOpenGLShaderProgram>> programs;

} // namespace

std::shared_ptr<QOpenGLShaderProgram> GlPlotRenderer::buildProgram(const QString &vertexPath,
                                                                   const QString &fragmentPath, const char *loadMessage,
                                                                   const char *linkMessage,
                                                                   const QByteArray &definitions)
{
    const ProgramKey key{QOpenGLContext::currentContext(), vertexPath, fragmentPath, definitions};
    {
        // Held for the lookup only: reading and compiling below must not stall the render threads
        // of other windows.
        const std::lock_guard lock(programsMutex);
        const auto found = programs.find(key);
        if (found != programs.end()) {
            // lock() checks and takes ownership in one step, so the program cannot be destroyed
            // between being found and being returned.
            if (std::shared_ptr<QOpenGLShaderProgram> shared = found->second.lock())
                return shared;
            programs.erase(found);
        }
    }
    const std::optional<QByteArray> vertexSource = readShaderFile(vertexPath, loadMessage, definitions);
    const std::optional<QByteArray> fragmentSource = readShaderFile(fragmentPath, loadMessage, definitions);
    auto program = std::make_shared<QOpenGLShaderProgram>();
    // Cacheable: a later start links the program from the binary Qt keeps on disk for these
    // sources, rather than compiling them again, which a software driver does in the first frame.
    const bool linked = vertexSource && fragmentSource
        && program->addCacheableShaderFromSourceCode(QOpenGLShader::Vertex, *vertexSource)
        && program->addCacheableShaderFromSourceCode(QOpenGLShader::Fragment, *fragmentSource) && program->link();
    // An unreadable file ends here too, after its own message. Failures are not stored, so the
    // next call tries again.
    if (!linked) {
        qCritical("%s", linkMessage);
        return nullptr;
    }
    // Only this context's thread builds its programs, so no other one came in between.
    const std::lock_guard lock(programsMutex);
    // Sweeps the entries of every context, so those of closed windows do not pile up.
    std::erase_if(programs, [](const auto &entry) { return entry.second.expired(); });
    programs[key] = program;
    return program;
}

bool GlPlotRenderer::createVertexArray(QOpenGLVertexArrayObject &vertexArray)
{
    return vertexArray.isCreated() || vertexArray.create();
}

void GlPlotRenderer::setScissor(QOpenGLExtraFunctions &gl, const std::optional<QRect> &scissor)
{
    // scissorRect gives no rectangle for an invalid clip, which therefore means drawing unclipped.
    if (!scissor) {
        gl.glDisable(GL_SCISSOR_TEST);
        return;
    }
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(scissor->x(), scissor->y(), scissor->width(), scissor->height());
}

void GlPlotRenderer::drawArrays(QOpenGLExtraFunctions &gl, QOpenGLShaderProgram *program,
                                QOpenGLVertexArrayObject &vertexArray, const VertexBuffer &vertexBuffer, GLenum mode,
                                qsizetype byteOffset, int count, int stride,
                                std::initializer_list<VertexAttribute> attributes)
{
    if (program == nullptr || !program->isLinked() || !vertexArray.isCreated() || !vertexBuffer.buffer.isCreated()
        || count <= 0)
        return;
    program->bind();
    vertexArray.bind();
    // Must precede the loop: each attribute pointer records the buffer bound at that moment.
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer.buffer.bufferId());
    // Set on every draw: the buffer may have been recreated, and one buffer can serve two layouts at
    // different offsets.
    for (const VertexAttribute &attribute : attributes) {
        // With a buffer bound, GL reads the pointer as a byte offset: 4096 for the draw plus 8 for
        // the attribute gives 4104.
        const auto *pointer = reinterpret_cast<const void *>(quintptr(byteOffset + attribute.offset));
        gl.glEnableVertexAttribArray(attribute.location);
        // The integer call hands the shader all 32 bits unchanged; a conversion to float would
        // keep only 24 significant ones.
        if (attribute.unsignedInteger)
            gl.glVertexAttribIPointer(attribute.location, attribute.components, GL_UNSIGNED_INT, stride, pointer);
        else
            gl.glVertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, GL_FALSE, stride, pointer);
    }
    // Starts at vertex 0 because byteOffset is already in the pointers.
    gl.glDrawArrays(mode, 0, count);
}
