/*
 * Turns expression text into a program and runs it, through free functions over opaque handles and
 * through a move-only class that owns one program handle. Compiling passes the source through
 * lexer, parser and compiler, then asks for a prepared form that evaluation prefers to the
 * bytecode. Standard exceptions raised inside compiling, state creation and evaluation are turned
 * into a null handle, a message or NaN. A program comes first, then a state made from it, and each
 * evaluation takes both: the program stays constant while the state carries what is remembered
 * between samples.
 */
#include "expressionengine.h"

#include "bytecodemachine.h"
#include "expressioncompiler.h"
#include "exprlexer.h"
#include "exprparser.h"
#include "preparedprogram.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

// Members are destroyed in reverse order, so the prepared form goes before the program it was
// built from.
struct ExprHandle
{
    std::unique_ptr<ExpressionProgram> program;
    std::vector<std::string> variableNames;
    std::unique_ptr<PreparedProgram> prepared; // null where the bytecode runs as it is
};

// Holds no link back to its program, so the caller has to keep the pair together.
struct ExprStateHandle
{
    std::unique_ptr<ExpressionState> state;
};

namespace {

constexpr size_t engineErrorBufferSize = 512;

ExpressionProgram compileSource(const std::string &source, const std::vector<std::string> &names)
{
    ExprLexer lexer(source);
    ExprParser parser(lexer);
    ExprNodePtr root = parser.parseExpression();
    // The parser moves this lexer's cursor and stops at the first token it cannot use. Without
    // this check "1 2" would compile as 1 and the rest would be dropped.
    if (lexer.current().kind != ExprTokenKind::End)
        throw std::runtime_error("unexpected token '" + lexer.current().text + "'");
    ExpressionCompiler compiler(names);
    return compiler.compile(*root);
}

void copyError(const std::string &message, char *buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // The guard above keeps size - 1 from wrapping at zero. A 5-byte message in a 4-byte buffer is
    // cut to 3 bytes and the terminator.
    const size_t length = std::min(message.size(), size - 1);
    std::memcpy(buffer, message.data(), length);
    buffer[length] = '\0';
    buffer[size - 1] = '\0';
}

} // namespace

ExprHandle *exprCompile(const char *source, const char *const *variableNames, size_t nameCount, char *errorBuffer,
                        size_t errorBufferSize)
{
    if (!source)
        return nullptr;
    std::string message;
    try {
        std::vector<std::string> names;
        // A null array means no names, whatever nameCount says.
        if (variableNames) {
            names.reserve(nameCount);
            // A null entry still takes its place in the list, because skipping it would shift the
            // position of every later variable.
            for (size_t i = 0; i < nameCount; ++i)
                names.emplace_back(variableNames[i] ? variableNames[i] : "");
        }
        auto program = std::make_unique<ExpressionProgram>(compileSource(source, names));
        auto *handle = new (std::nothrow) ExprHandle;
        if (!handle)
            return nullptr;
        // Has to run before the move below, which leaves the local program pointer null.
        handle->prepared = PreparedProgram::prepare(*program);
        handle->program = std::move(program);
        handle->variableNames = std::move(names);
        return handle;
    } catch (const std::exception &error) {
        message = error.what();
    } catch (...) {
    }
    // An exception of a type not derived from std::exception leaves the message empty, so the
    // buffer then receives an empty string.
    copyError(message, errorBuffer, errorBufferSize);
    return nullptr;
}

void exprFreeProgram(ExprHandle *handle)
{
    delete handle;
}

ExprStateHandle *exprCreateState(const ExprHandle *handle)
{
    if (!handle || !handle->program)
        return nullptr;
    try {
        auto state = std::make_unique<ExpressionState>(ExpressionCompiler::initialiseState(*handle->program));
        auto *stateHandle = new (std::nothrow) ExprStateHandle;
        if (!stateHandle)
            return nullptr;
        stateHandle->state = std::move(state);
        return stateHandle;
    } catch (const std::exception &) {
        return nullptr;
    }
}

void exprDestroyState(ExprStateHandle *state)
{
    delete state;
}

void exprResetState(ExprStateHandle *state)
{
    if (state && state->state)
        ExpressionCompiler::resetStateRecords(*state->state);
}

double exprEvaluate(const ExprHandle *handle, ExprStateHandle *state, const double *inputs, size_t inputCount,
                    double timeDelta, double totalTime, double previousResult)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (!handle || !handle->program || !state || !state->state)
        return nan;
    // A null input pointer forces the count to 0, so the context never announces values that
    // cannot be read.
    const EvaluationContext context{inputs, inputs ? inputCount : 0, timeDelta, totalTime, previousResult};
    // The worker's event loop must never see an exception: a failed run is a missing value.
    try {
        if (handle->prepared)
            return handle->prepared->run(*handle->program, *state->state, context);
        return runBytecode(*handle->program, *state->state, context);
    } catch (const std::exception &) {
        return nan;
    }
}

ExpressionEngine::~ExpressionEngine()
{
    exprFreeProgram(m_handle);
}

// The source ends with a null handle and no names, so its destructor frees nothing and
// hasProgram() is false for it.
ExpressionEngine::ExpressionEngine(ExpressionEngine &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_variableNames(std::move(other.m_variableNames))
{
    other.m_variableNames.clear();
}

ExpressionEngine &ExpressionEngine::operator=(ExpressionEngine &&other) noexcept
{
    // Without this test a self-move would free the handle and then keep the dangling pointer.
    if (this != &other) {
        exprFreeProgram(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_variableNames = std::move(other.m_variableNames);
        other.m_variableNames.clear();
    }
    return *this;
}

bool ExpressionEngine::compileExpressionProgram(const std::string &source,
                                                const std::vector<std::string> &variableNames, std::string &errorText)
{
    // The old program goes before the new one is tried, so a failed compile leaves the engine
    // empty instead of falling back to the earlier program.
    exprFreeProgram(m_handle);
    m_handle = nullptr;
    m_variableNames.clear();

    // These pointers borrow from variableNames for the length of the call; exprCompile copies the
    // text into its own strings.
    std::vector<const char *> names;
    names.reserve(variableNames.size());
    for (const std::string &name : variableNames)
        names.push_back(name.c_str());
    // Zeroed so that a failure without a message leaves a NUL in front, which selects the fallback
    // text below.
    char buffer[engineErrorBufferSize] = {};
    m_handle = exprCompile(source.c_str(), names.data(), names.size(), buffer, sizeof buffer);
    if (m_handle) {
        m_variableNames = variableNames;
        errorText.clear();
        return true;
    }
    errorText = buffer[0] ? std::string(buffer) : std::string("compile failed");
    return false;
}

ExprStateHandle *ExpressionEngine::createExpressionState() const
{
    return m_handle ? exprCreateState(m_handle) : nullptr;
}

void ExpressionEngine::destroyExpressionState(ExprStateHandle *state) const
{
    exprDestroyState(state);
}

double ExpressionEngine::evaluateExpressionProgram(ExprStateHandle *state, const std::vector<double> &inputs,
                                                   double timeDelta, double totalTime, double previousResult) const
{
    return exprEvaluate(m_handle, state, inputs.data(), inputs.size(), timeDelta, totalTime, previousResult);
}

void ExpressionEngine::resetExpressionState(ExprStateHandle *state) const
{
    if (m_handle)
        exprResetState(state);
}

std::vector<std::string> withDerivativeNames(const std::vector<std::string> &names)
{
    std::vector<std::string> result;
    result.reserve(names.size() * 2);
    // Name i lands at index 2i and its derivative at 2i + 1, and input values must follow the same
    // layout: the second name fills positions 2 and 3.
    for (const std::string &name : names) {
        result.push_back(name);
        result.push_back("d" + name);
    }
    return result;
}
