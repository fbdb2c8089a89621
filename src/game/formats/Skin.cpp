#include "game/formats/Skin.h"

namespace fl {

namespace {

// The game's token buffer; a longer plain word is dropped whole.
constexpr std::size_t kMaxTokenChars = 1024;

// The game reads through a signed char: bytes above 127 compare below the blank.
bool isBlank(char c)
{
    return static_cast<signed char>(c) <= ' ';
}

class Tokens {
public:
    explicit Tokens(std::string_view text)
        : text_(text.substr(0, text.find('\0')))
    {
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    void skip() { ++pos_; }

    std::string next()
    {
        for (;;) {
            while (!atEnd() && isBlank(text_[pos_]))
                ++pos_;
            if (startsWith("//")) {
                while (!atEnd() && text_[pos_] != '\n')
                    ++pos_;
            } else if (startsWith("/*")) {
                const auto close = text_.find("*/", pos_);
                pos_ = close == std::string_view::npos ? text_.size() : close + 2;
            } else {
                break;
            }
        }
        if (atEnd())
            return {};

        std::string token;
        if (text_[pos_] == '"') {
            ++pos_;
            while (!atEnd() && text_[pos_] != '"') {
                if (token.size() < kMaxTokenChars - 1)
                    token += text_[pos_];
                ++pos_;
            }
            if (!atEnd())
                ++pos_;
            return token;
        }
        // A plain word takes its first character whatever it is, a comma included.
        do {
            token += text_[pos_++];
        } while (!atEnd() && !isBlank(text_[pos_]) && text_[pos_] != ',');
        if (token.size() >= kMaxTokenChars)
            token.clear();
        return token;
    }

private:
    bool startsWith(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::vector<SkinEntry> readSkinText(std::string_view text)
{
    std::vector<SkinEntry> entries;
    std::size_t surfaces = 0;
    Tokens tokens(text);
    while (!tokens.atEnd()) {
        SkinEntry entry;
        entry.surface = tokens.next();
        if (entry.surface.empty())
            break;
        if (tokens.peek() == ',')
            tokens.skip();
        // The game looks for the lower-case text only, so TAG_HEAD is a surface.
        if (entry.surface.find("tag_") != std::string::npos) {
            entry.tag = true;
            entries.push_back(std::move(entry));
            continue;
        }
        if (surfaces == kMaxSkinSurfaces)
            break;
        entry.shader = tokens.next();
        entries.push_back(std::move(entry));
        ++surfaces;
    }
    return entries;
}

std::string skinToken(std::string_view token)
{
    bool quote = token.empty() || token.substr(0, 2) == "//" || token.substr(0, 2) == "/*";
    for (const char c : token) {
        if (c < ' ' || c > '~')
            return {};
        if (c == ' ' || c == ',')
            quote = true;
    }
    if (!quote)
        return std::string(token);
    // A quoted token ends at the next quote, so it cannot hold one.
    if (token.find('"') != std::string_view::npos)
        return {};
    return "\"" + std::string(token) + "\"";
}

} // namespace fl
