/*
 * Keeps the five settings values in a small text file of quoted fields. WriteSettings quotes each
 * value, and ReadSettings reads a bounded prefix of the file back through parseSettings, whose
 * FieldReader splits the text at commas and line ends. parseSettings takes the first five fields
 * in the order WriteSettings puts them, so the two must keep that order. The two presence tests
 * differ only in letter case: one accepts any file findFile matches, the other only the exact
 * stored name.
 */
#include "settings/Settings.h"

#include "base/Error.h"
#include "base/Platform.h"

namespace fl {

namespace {

// No real settings file comes near this; reading stops here so that any file is safe to read.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

// Doubles each quote so FieldReader can tell it from the closing one: a"b is written as "a""b".
std::string quoted(const std::string& value)
{
    std::string record = "\"";
    for (char c : value) {
        record += c;
        if (c == '"')
            record += '"';
    }
    record += '"';
    return record;
}

class FieldReader {
public:
    explicit FieldReader(std::string_view text)
        : text_(text)
    {
    }

    // The next field, or nothing at the end of the text.
    std::optional<std::string> next()
    {
        // Leading blanks are skipped for both kinds of field. A line end met here yields an empty
        // field, so an empty line counts as one.
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
        // Text ending right after a separator gives nothing here, so a final line end adds no
        // field.
        if (pos_ >= text_.size())
            return std::nullopt;
        std::string value;
        if (text_[pos_] == '"') {
            ++pos_;
            while (pos_ < text_.size()) {
                const char c = text_[pos_++];
                if (c != '"') {
                    value += c;
                } else if (pos_ < text_.size() && text_[pos_] == '"') {
                    value += '"';
                    ++pos_;
                } else {
                    break;
                }
            }
            // Whatever stands between the closing quote and the separator is dropped.
            while (pos_ < text_.size() && !atSeparator())
                ++pos_;
        } else {
            while (pos_ < text_.size() && !atSeparator())
                value += text_[pos_++];
            // Only unquoted fields lose their trailing blanks; a quoted value keeps the blanks
            // written inside its quotes.
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.pop_back();
        }
        skipSeparator();
        return value;
    }

private:
    bool atSeparator() const
    {
        const char c = text_[pos_];
        return c == ',' || c == '\r' || c == '\n';
    }

    void skipSeparator()
    {
        if (pos_ >= text_.size())
            return;
        // A CRLF pair counts as one separator, not as an empty field between the two characters.
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')
            ++pos_;
        ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

void WriteSettings(const SettingsValues& values)
{
    writeTextFile(kSettingsFile, {quoted(values.baseq3Path), quoted(values.winzipPath), quoted(values.authorName),
                                  quoted(values.authorEmail), quoted(values.authorWeb)});
}

std::optional<SettingsValues> parseSettings(std::string_view text)
{
    FieldReader reader(text);
    std::array<std::string, 5> fields;
    for (auto& field : fields) {
        auto value = reader.next();
        if (!value)
            return std::nullopt;
        field = std::move(*value);
    }
    return SettingsValues{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

void ReadSettings(WizardState& state)
{
    // The full path serves only the error messages; the file itself is read by its name relative
    // to the current directory.
    const std::string path = joinPath(currentDirectory(), kSettingsFile);
    std::string text;
    try {
        text = readBytesPrefix(kSettingsFile, kMaxSettingsBytes);
    } catch (const Error& error) {
        throw Error("Reading the settings", path, error.reason());
    }
    const auto values = parseSettings(text);
    if (!values)
        throw Error("Reading the settings", path, "the file holds fewer than five values");
    state.Baseq3Path = values->baseq3Path;
    state.WinzipPath = values->winzipPath;
    state.AuthorName = values->authorName;
    state.AuthorEmail = values->authorEmail;
    state.AuthorWeb = values->authorWeb;
}

bool settingsPresentAtStartUp()
{
    return !findFile(kSettingsFile).empty();
}

bool settingsPresentForSetup()
{
    return findFile(kSettingsFile) == kSettingsFile;
}

} // namespace fl
