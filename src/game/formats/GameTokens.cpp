/*
 * Splits text into tokens. The constructor cuts the view at the first NUL and clamps start into
 * it. next() skips blanks and comments, then reads either a quoted token or one that ends at a
 * blank. Only at_ and ended_ carry over between calls, and once ended_ is set every call returns
 * "" at once.
 */
#include "game/formats/GameTokens.h"

namespace fl {

namespace {

constexpr std::size_t kMaxTokenChars = 1024;

// The game holds text in plain chars, signed on its platforms: bytes from 0x80 on count as blanks.
bool isBlank(char c)
{
    // For example, byte 0xE9 becomes -23, which is at most ' ', so it counts as a blank.
    return static_cast<signed char>(c) <= ' ';
}

} // namespace

GameTokens::GameTokens(std::string_view text, std::size_t start)
    : text_(text.substr(0, text.find('\0')))
    , at_(start < text_.size() ? start : text_.size())
{
}

std::string GameTokens::next(bool allowLineBreaks)
{
    std::string token;
    if (ended_)
        return token;
    // Gives '\0' past the end, so the two-character comment tests never read outside text_.
    const auto at = [this](std::size_t i) { return i < text_.size() ? text_[i] : '\0'; };
    bool lineBreak = false;
    while (true) {
        while (at_ < text_.size() && isBlank(text_[at_])) {
            if (text_[at_] == '\n')
                lineBreak = true;
            ++at_;
        }
        if (at_ >= text_.size()) {
            ended_ = true;
            return token;
        }
        // The "" is returned after at_ has already moved past the newline and the blanks.
        if (lineBreak && !allowLineBreaks)
            return token;
        if (text_[at_] == '/' && at(at_ + 1) == '/') {
            at_ += 2;
            while (at_ < text_.size() && text_[at_] != '\n')
                ++at_;
        } else if (text_[at_] == '/' && at(at_ + 1) == '*') {
            at_ += 2;
            while (at_ < text_.size() && !(text_[at_] == '*' && at(at_ + 1) == '/'))
                ++at_;
            if (at_ < text_.size())
                at_ += 2;
        } else {
            break;
        }
    }

    if (text_[at_] == '"') {
        ++at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            // Characters past 1023 are still consumed but not kept.
            if (token.size() < kMaxTokenChars - 1)
                token.push_back(text_[at_]);
            ++at_;
        }
        if (at_ < text_.size())
            ++at_; // the closing quote
        else
            ended_ = true; // the game reads on past the end here; there is nothing more
        return token;
    }
    // Only a blank ends a bare token, so "a//b" or a"b is a single token.
    do {
        if (token.size() < kMaxTokenChars - 1)
            token.push_back(text_[at_]);
        ++at_;
    } while (at_ < text_.size() && !isBlank(text_[at_]));
    return token;
}

} // namespace fl
