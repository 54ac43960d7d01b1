// Alt letters. Within one window (its menu bar and its controls) and within
// each drop-down menu no two items share a letter: where two do, the later
// one in reading order takes the next free letter of its own caption, so
// every "&" of the tables still gives an accelerator and no caption changes
// but for its underline.
#pragma once

#include <QSet>
#include <QString>

namespace gs::qt {

class MnemonicSet {
public:
    // The caption as Qt reads it ("&Exit", "&&" a plain "&") with its "&"
    // before a letter no earlier caption of the set took: its own letter, else
    // the next free one after it, else the first free one before it, else none.
    // A caption without an accelerator is returned as it is.
    [[nodiscard]] QString claim(const QString& caption);

private:
    QSet<QChar> used_;
};

}  // namespace gs::qt
