#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fl {

// Splits text into tokens exactly as the game's parser (COM_ParseExt) does, for the text files it
// reads this way (.shader scripts, animation.cfg): blanks are every byte up to the space and every
// byte from 0x80 on (the game reads them as negative chars), // and /* */ comments are skipped, a
// quoted token runs to the next quote, a token keeps at most 1023 characters, and a NUL byte ends
// the text.
class GameTokens {
public:
    // Reads text from offset start on.
    explicit GameTokens(std::string_view text, std::size_t start = 0);

    // The next token, or "" at the end of the text. Without allowLineBreaks, a line break before
    // the next token also gives "" (the position then stays on the next line).
    std::string next(bool allowLineBreaks = true);

    // The text is used up: every later token is "".
    bool ended() const { return ended_; }

    // The offset where the next token is looked for.
    std::size_t position() const { return at_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    bool ended_ = false;
};

} // namespace fl
