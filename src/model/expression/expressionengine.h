#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Opaque handles of the function interface: a compiled program with the variable names it was
// compiled with, and the state of one sequence of evaluations of such a program.
struct ExprHandle;
struct ExprStateHandle;

// Every function accepts null handles. Variables are bound by position: element i of the input
// values is the value of name i.

// A new handle, or null on failure with the message copied into `errorBuffer` (cut to
// errorBufferSize - 1 bytes and NUL-terminated). A null source gives null and leaves the buffer
// alone; a null name counts as an empty name.
ExprHandle *exprCompile(const char *source, const char *const *variableNames, size_t nameCount, char *errorBuffer,
                        size_t errorBufferSize);
void exprFreeProgram(ExprHandle *handle);
ExprStateHandle *exprCreateState(const ExprHandle *handle);
void exprDestroyState(ExprStateHandle *state);
void exprResetState(ExprStateHandle *state);
// Quiet NaN when the program or the state is missing, and when the run fails (only a program and
// inputs that do not belong together can make it fail, for example too few input values).
double exprEvaluate(const ExprHandle *handle, ExprStateHandle *state, const double *inputs, size_t inputCount,
                    double timeDelta, double totalTime, double previousResult);

// Compiles one maths definition and evaluates it once per sample. States are created through the
// engine but owned and destroyed by the caller; a state is valid only with the program it was
// created from, so a new compile needs a new state.
class ExpressionEngine
{
public:
    ExpressionEngine() = default;
    ~ExpressionEngine();
    ExpressionEngine(const ExpressionEngine &) = delete;
    ExpressionEngine &operator=(const ExpressionEngine &) = delete;
    ExpressionEngine(ExpressionEngine &&other) noexcept;
    ExpressionEngine &operator=(ExpressionEngine &&other) noexcept;

    // Replaces whatever the engine held; on failure it holds nothing and `errorText` is the message
    // (at most 511 bytes), or "compile failed" when there was none.
    bool compileExpressionProgram(const std::string &source, const std::vector<std::string> &variableNames,
                                  std::string &errorText);
    ExprStateHandle *createExpressionState() const;
    void destroyExpressionState(ExprStateHandle *state) const;
    double evaluateExpressionProgram(ExprStateHandle *state, const std::vector<double> &inputs, double timeDelta,
                                     double totalTime, double previousResult) const;
    void resetExpressionState(ExprStateHandle *state) const;

    bool hasProgram() const { return m_handle != nullptr; }
    const std::vector<std::string> &variableNames() const { return m_variableNames; }

private:
    ExprHandle *m_handle = nullptr;
    std::vector<std::string> m_variableNames;
};

// The names a maths definition compiles with: each input name followed by its derivative's name,
// "d" and the name (rpm, tps give rpm, drpm, tps, dtps).
std::vector<std::string> withDerivativeNames(const std::vector<std::string> &names);
