// What a text field lets the user type.
#pragma once

#include <QValidator>

namespace gs::qt {

// Printable characters of the files' character set only: what a field holds
// is written back byte for byte, so nothing may be typed that has no byte.
class FieldValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (const QChar ch : input) {
            const char16_t u = ch.unicode();
            if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF) return Invalid;
        }
        return Acceptable;
    }
};

}  // namespace gs::qt
