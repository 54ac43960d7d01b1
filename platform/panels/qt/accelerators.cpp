/*
 * Splits a caption into shown text and accelerator position, picks a letter not yet in used_, and
 * rebuilds the caption around it.
 */
#include "accelerators.h"

namespace gs::qt {

QString MnemonicSet::claim(const QString& caption) {
    // The caption as shown, and where its accelerator letter is in it.
    QString plain;
    qsizetype mnemonic = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;
            // Taken before the letter is appended, so it indexes plain: "R&&D &Exit" gives 4.
            if (caption[i] != QLatin1Char('&') && mnemonic < 0) mnemonic = plain.size();
        }
        plain += caption[i];
    }
    if (mnemonic < 0) return caption;
    auto is_free = [this, &plain](qsizetype i) {
        return plain[i].isLetterOrNumber() && !used_.contains(plain[i].toLower());
    };
    qsizetype chosen = -1;
    for (qsizetype i = mnemonic; i < plain.size() && chosen < 0; ++i)
        if (is_free(i)) chosen = i;
    for (qsizetype i = 0; i < mnemonic && chosen < 0; ++i)
        if (is_free(i)) chosen = i;
    QString out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i == chosen) out += QLatin1Char('&');
        // plain holds bare ampersands; undoubled, Qt would read one as a mark.
        if (plain[i] == QLatin1Char('&')) out += QLatin1Char('&');
        out += plain[i];
    }
    // Stored in lower case, as is_free looks it up.
    if (chosen >= 0) used_.insert(plain[chosen].toLower());
    return out;
}

}  // namespace gs::qt
