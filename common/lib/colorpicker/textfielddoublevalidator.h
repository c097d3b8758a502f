#pragma once

#include <QDoubleValidator>

// The slider fields' validator: numbers in the C form with at most `decimals` digits after the
// point; a number outside the range is still being typed (intermediate), never refused.
class TextFieldDoubleValidator : public QDoubleValidator
{
    Q_OBJECT

public:
    explicit TextFieldDoubleValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};
