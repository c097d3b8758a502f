// libFuzzer target over the expression engine: compile any text, then evaluate the program with
// ordinary, NaN, infinite and missing inputs. Built by scripts/fuzz-expression.sh.
#include "expressionengine.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Each input that compiles gets one program and one state, run twice over the same input sets,
// with each result handed to the next evaluation.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input has no terminating NUL; the copy supplies one, and an embedded NUL ends the text
    // early.
    const std::string source(reinterpret_cast<const char *>(data), size);
    const char *names[] = {"x", "dx", "y", "dy", "PI", ""};
    char error[512];
    ExprHandle *program = exprCompile(source.c_str(), names, std::size(names), error, sizeof error);
    if (!program)
        return 0;
    ExprStateHandle *state = exprCreateState(program);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Against six names these sets hold six, six, two and no values, so the count passed must be
    // each set's own.
    const std::vector<std::vector<double>> inputSets{
        {1.5, -2.0, 0.0, -0.0, 3.0, 7.0},
        {nan, inf, -inf, nan, 1e308, -1e-308},
        {2.0, 4.0},
        {},
    };
    // Not cleared between runs: the second starts from the first's last result.
    double previous = 0.0;
    for (int run = 0; run < 2; ++run) {
        exprResetState(state);
        for (size_t i = 0; i < inputSets.size(); ++i) {
            const std::vector<double> &inputs = inputSets[i];
            previous = exprEvaluate(program, state, inputs.data(), inputs.size(), i == 0 ? 0.0 : 0.01 * double(i),
                                    0.01 * double(i), previous);
        }
    }
    exprDestroyState(state);
    exprFreeProgram(program);
    return 0;
}
