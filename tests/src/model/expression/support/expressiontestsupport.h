#pragma once

#include "expressionprogram.h"
#include "exprnode.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Small helpers shared by the expression tests.

// Tree as an S-expression: (+ a b), (neg x), (not x), (? c t e), (let x v body), (math.Sin x).
std::string treeText(const ExprNode &node);

// Parses the whole text; throws what the lexer or parser throws.
ExprNodePtr parseText(const std::string &source);

// Parses and compiles like the compile entry does; throws its errors.
ExpressionProgram compileText(const std::string &source, const std::vector<std::string> &names = {});

// "02 00 00 17 0A 00" style hex of code bytes, and back.
QString codeHex(const std::vector<uint8_t> &code);
std::vector<uint8_t> codeFromHex(const QString &hex);

std::vector<std::string> toStdStrings(const QStringList &names);

// True when both are NaN, or equal including the sign of zero.
bool sameDouble(double a, double b);

// True when a and b lie within `ulps` units in the last place of each other (NaN matches NaN).
bool withinUlps(double a, double b, int ulps);

QByteArray describeDouble(double value);
