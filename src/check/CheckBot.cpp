#include "check/Check.h"
#include "check/CheckCommon.h"

#include "base/Error.h"
#include "base/FileNames.h"
#include "base/Platform.h"
#include "game/formats/GameTokens.h"

#include <optional>

namespace fl {

namespace {

// The game refuses a scripts/*.bot file of this size or more.
constexpr std::uint64_t kMaxBotListBytes = 8192;
constexpr std::uint64_t kMaxBotFileBytes = 1u << 20;

struct BotValue {
    std::string key;
    std::string value; // as the game reads it: the first token after the key on its line
    std::string spilled; // further tokens on the line, which the game reads as another key
};

using BotEntry = std::vector<BotValue>;

const BotValue* valueOf(const BotEntry& entry, std::string_view key)
{
    for (const auto& value : entry) {
        if (equalsAsGame(value.key, key))
            return &value;
    }
    return nullptr;
}

// The entries of a bot list as the game's info parser reads them: "{", then a key and the rest of
// its line as the value (one token), up to "}". Nothing when the text does not parse.
std::optional<std::vector<BotEntry>> parseBotList(std::string_view text)
{
    std::vector<BotEntry> entries;
    GameTokens tokens(text);
    for (;;) {
        std::string token = tokens.next();
        if (token.empty())
            return entries;
        if (token != "{")
            return std::nullopt;
        BotEntry entry;
        for (;;) {
            token = tokens.next();
            if (token.empty())
                return std::nullopt;
            if (token == "}")
                break;
            BotValue value {token, tokens.next(false), ""};
            for (std::string more = tokens.next(false); !more.empty(); more = tokens.next(false))
                value.spilled += (value.spilled.empty() ? "" : " ") + more;
            entry.push_back(std::move(value));
        }
        entries.push_back(std::move(entry));
    }
}

// The readme's bot section: the lines from a line "{" to a line "}".
std::string readmeBotSection(std::string_view readme)
{
    std::string section;
    bool inside = false;
    for (const std::string& line : splitLines(readme)) {
        if (!inside && line == "{")
            inside = true;
        if (inside)
            section += line + "\n";
        if (inside && line == "}")
            break;
    }
    return section;
}

// The value after a key in a bot file (the characteristic's name, then its value), or "".
std::string tokenAfter(std::string_view text, std::string_view key)
{
    GameTokens tokens(text);
    for (std::string token = tokens.next(); !token.empty(); token = tokens.next()) {
        if (token == key)
            return tokens.next();
    }
    return {};
}

bool chatFileHas(std::string_view text, std::string_view name)
{
    GameTokens tokens(text);
    for (std::string token = tokens.next(); !token.empty(); token = tokens.next()) {
        if (token == "chat" && equalsAsGame(tokens.next(), name))
            return true;
    }
    return false;
}

} // namespace

std::vector<Finding> checkBot(const GameFileSystem& game, std::string_view model, std::string_view skinView)
{
    Findings findings;
    const std::string skin(skinView);
    const std::string botList = "scripts/" + skin + ".bot";
    const std::string readme = modelFolder(model) + "/" + readmeFileName(skin);

    std::string listText;
    std::string listFile;
    if (const auto list = game.find(botList)) {
        listFile = botList;
        if (list->size >= kMaxBotListBytes)
            findings.error(botList,
                "the bot list is " + std::to_string(list->size) + " bytes: the game reads none over 8191",
                "keep only this bot's entry in it");
        try {
            listText = game.read(botList, kMaxBotFileBytes);
        } catch (const Error& e) {
            findings.error(botList, "the bot list cannot be read: " + e.reason(), "write it again");
        }
    } else if (game.exists(readme)) {
        try {
            listText = readmeBotSection(game.read(readme, kMaxBotFileBytes));
            if (!listText.empty())
                listFile = readme;
        } catch (const Error&) {
        }
    }
    bool anyBotFile = false;
    for (const BotFile file : kBotFiles)
        anyBotFile = game.exists(std::string(kBotFolder) + "/" + botFileName(skin, file)) || anyBotFile;
    if (listFile.empty() && !anyBotFile)
        return findings.list; // no bot was made for this skin

    for (const BotFile file : kBotFiles) {
        const std::string path = std::string(kBotFolder) + "/" + botFileName(skin, file);
        if (!game.exists(path)) {
            const std::string why = game.whyNotFound(path);
            findings.error(path,
                "the bot's file " + (why.empty() ? "is missing" : "cannot be used (" + why + ")")
                    + ": the game cannot load the bot as made",
                "make the bot again");
        }
    }
    if (listFile.empty()) {
        findings.error(botList,
            "the bot has no entry in a bot list: the game answers \"Bot '" + skin + "' not defined\"",
            "write the bot's entry into " + botList);
        return findings.list;
    }
    if (listFile == readme)
        findings.warning(readme,
            "the bot's entry is only in the readme: the game reads it from scripts/*.bot, so a player "
            "given the PK3 must copy it out first",
            "put the entry into " + botList + " and pack it");

    const auto entries = parseBotList(listText);
    if (!entries) {
        findings.error(listFile, "the bot entry does not parse (each entry is \"{\", lines of key and value, \"}\")",
            "write the entry again");
        return findings.list;
    }
    const std::string modelSkin = std::string(model) + "/" + skin;
    const BotEntry* entry = nullptr;
    for (const auto& candidate : *entries) {
        const BotValue* m = valueOf(candidate, "model");
        if (m && equalsAsGame(m->value, modelSkin)) {
            entry = &candidate;
            break;
        }
    }
    if (!entry) {
        findings.error(
            listFile, "no bot entry wears " + modelSkin, "add \"model " + modelSkin + "\" to the bot's entry");
        return findings.list;
    }
    for (const auto& value : *entry) {
        if (!value.spilled.empty())
            findings.error(listFile,
                "the value of " + value.key + " holds a blank without quotes: the game reads only \"" + value.value
                    + "\""
                    + (equalsAsGame(value.key, "name")
                            ? " and knows no bot \"" + value.value + " " + value.spilled + "\""
                            : ""),
                "write " + value.key + " \"" + value.value + " " + value.spilled + "\"");
    }
    const BotValue* name = valueOf(*entry, "name");
    if (!name || name->value.empty())
        findings.error(listFile, "the bot entry has no name", "add \"name " + skin + "\"");
    const BotValue* aifile = valueOf(*entry, "aifile");
    const std::string characteristics = std::string(kBotFolder) + "/" + botFileName(skin, BotFile::Characteristics);
    if (!aifile || aifile->value.empty()) {
        findings.error(listFile, "the bot entry has no aifile: the game cannot load the bot",
            "add \"aifile bots/" + botFileName(skin, BotFile::Characteristics) + "\"");
    } else if (!game.exists("botfiles/" + aifile->value)) {
        findings.error(
            listFile, "the bot's aifile botfiles/" + aifile->value + " is not in the game", "correct the aifile path");
    }

    // The chat name must be one of the chat file's chats, or the bot stays out of the game.
    try {
        if (game.exists(characteristics)) {
            const std::string text = game.read(characteristics, kMaxBotFileBytes);
            const std::string chatName = tokenAfter(text, "CHARACTERISTIC_CHAT_NAME");
            std::string chatFile = tokenAfter(text, "CHARACTERISTIC_CHAT_FILE");
            chatFile = chatFile.empty() ? std::string(kBotFolder) + "/" + botFileName(skin, BotFile::Chat)
                                        : "botfiles/" + chatFile;
            if (!chatName.empty() && game.exists(chatFile)
                && !chatFileHas(game.read(chatFile, kMaxBotFileBytes), chatName))
                findings.error(chatFile,
                    "the chat file has no chat \"" + chatName + "\", the chat name of " + characteristics
                        + ": the game keeps the bot out",
                    "name the chat in " + chatFile + " \"" + chatName + "\"");
        }
    } catch (const Error& e) {
        findings.error(e.path(), "the bot file cannot be read: " + e.reason(), "make the bot again");
    }
    return findings.list;
}

} // namespace fl
