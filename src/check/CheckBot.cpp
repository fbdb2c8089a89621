#include "check/Check.h"
#include "check/CheckCommon.h"

#include "base/Error.h"
#include "base/Platform.h"
#include "game/formats/GameTokens.h"
#include "wizard/WizardNames.h"

#include <algorithm>
#include <optional>

namespace fl {

namespace {

// The game refuses a scripts/*.bot file of this size or more.
constexpr std::uint64_t kMaxBotListBytes = 8192;
// Read bound for a bot list, a readme, a characteristic file and a chat file.
constexpr std::uint64_t kMaxBotFileBytes = 1u << 20;

// One key of a bot entry with the value as the game would read it. spilled keeps the rest of the
// line so a missing pair of quotes can be reported.
struct BotValue {
    std::string key;
    std::string value;   // as the game reads it: the first token after the key on its line
    std::string spilled; // further tokens on the line, which the game reads as another key
};

using BotEntry = std::vector<BotValue>;

const BotValue* valueOf(const BotEntry& entry, std::string_view key)
{
    // Keys match without regard to case. When a key appears twice, the first one wins.
    for (const auto& value : entry) {
        if (equalsIgnoringCase(value.key, key))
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
        // An empty token means the text has ended. Ending between entries is a success, and an
        // empty text gives no entries.
        std::string token = tokens.next();
        if (token.empty())
            return entries;
        if (token != "{")
            return std::nullopt;
        BotEntry entry;
        for (;;) {
            token = tokens.next();
            // The text ended inside an entry, before its "}", so the whole list fails to parse.
            if (token.empty())
                return std::nullopt;
            if (token == "}")
                break;
            // A key alone on its line gets an empty value. For the line name Mr Grim, the value is
            // "Mr" and spilled is "Grim".
            BotValue value{token, tokens.next(false), ""};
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
    // Only the first section counts. A "{" with no "}" after it takes the rest of the readme, and
    // a readme with no "{" line gives an empty text.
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
    // The key must match exactly, case included, and only its first occurrence counts. A key at
    // the very end gives "".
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
        // The word "chat" must match exactly, while the name matches without regard to case.
        if (token == "chat" && equalsIgnoringCase(tokens.next(), name))
            return true;
    }
    return false;
}

} // namespace

std::vector<GameBot> gameBots(const GameFileSystem& game)
{
    // The game's own order: scripts/bots.txt, then every scripts/*.bot.
    std::vector<std::string> lists{std::string(kBotListFolder) + "/bots.txt"};
    for (const std::string& name : game.listFiles(kBotListFolder, ".bot")) {
        // Only .bot files directly in the list folder are listed. Files in deeper folders are not
        // read.
        if (name.find('/') == std::string::npos)
            lists.push_back(std::string(kBotListFolder) + "/" + name);
    }
    std::vector<GameBot> bots;
    for (const std::string& list : lists) {
        const auto found = game.find(list);
        // A list at or over 8192 bytes is skipped, the same as a missing one.
        if (!found || found->size >= kMaxBotListBytes)
            continue;
        std::optional<std::vector<BotEntry>> entries;
        try {
            // A list that cannot be read or does not parse is left out whole. None of its entries
            // are kept.
            entries = parseBotList(game.read(list, kMaxBotListBytes));
        } catch (const Error&) {
            continue;
        }
        if (!entries)
            continue;
        // Only the PK3's file name is kept, the text after its last '/'.
        const std::string pk3 = found->inPk3() ? found->pk3.substr(found->pk3.rfind('/') + 1) : std::string();
        for (const BotEntry& entry : *entries) {
            const BotValue* name = valueOf(entry, "name");
            const BotValue* model = valueOf(entry, "model");
            const BotValue* aifile = valueOf(entry, "aifile");
            // Entries without a name, or with an empty one, are left out. A missing model or
            // aifile becomes an empty text.
            if (name && !name->value.empty())
                bots.push_back({name->value, model ? model->value : std::string(),
                                aifile ? aifile->value : std::string(), list, pk3});
        }
    }
    return bots;
}

SkinNameUse skinNameUse(const GameFileSystem& game, std::string_view model, std::string_view skinView)
{
    SkinNameUse use;
    const std::string skin(skinView);
    // Every model has these: the game's own names for its default and team skins.
    for (const char* own : {"default", "red", "blue"}) {
        // These three names exist for every model, so sharing one means nothing.
        if (equalsIgnoringCase(skin, own))
            return use;
    }
    for (const PlayerModel& other : game.playerModels()) {
        if (equalsIgnoringCase(other.name, model))
            continue;
        const std::string folder = playerModelPath(other.name) + "/";
        // A model counts as using the name if it has the icon or any part's .skin file under that
        // name.
        bool has = game.exists(folder + iconFileName(skin));
        for (const BodyPart part : kBodyParts)
            has = has || game.exists(folder + skinFileName(bodyPartName(part), skin));
        if (has)
            use.models.push_back(other.name);
    }
    for (const GameBot& bot : gameBots(game)) {
        // A bot is listed once even when several of its entries wear matching skins.
        for (const std::string& other : use.models) {
            if (equalsIgnoringCase(bot.model, other + "/" + skin)
                && std::find(use.bots.begin(), use.bots.end(), bot.name) == use.bots.end())
                use.bots.push_back(bot.name);
        }
    }
    return use;
}

std::vector<Finding> checkBotName(const GameFileSystem* game, std::string_view model, std::string_view skin,
                                  std::string_view botView)
{
    Findings findings;
    const std::string bot(botView);
    // Built before the empty-name test so that even that error names the list file.
    const std::string list = std::string(kBotListFolder) + "/" + botEntryFileName(bot);
    if (bot.empty()) {
        findings.error(list, "the bot has no name", "name the bot");
        return findings.list;
    }
    // The name is typed into /addbot and names the bot's files: one word of plain characters.
    const bool plain = std::all_of(bot.begin(), bot.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
    if (!plain)
        findings.error(list,
                       "the bot name holds other characters than ASCII letters, digits, '-' and '_', which "
                       "the game's commands and bot files cannot all carry",
                       "use only ASCII letters, digits, '-' and '_'");
    const std::string characteristics = std::string(kBotFolder) + "/" + botFileName(bot, BotFile::Characteristics);
    // The suggested length takes the overflow off the current name. For example, a 12-character
    // name with a 70-character path gives 12 - 7 = 5.
    if (characteristics.size() > kMaxGamePath)
        findings.error(list,
                       "the bot name is too long: " + characteristics + " is over " + std::to_string(kMaxGamePath)
                           + " characters and the game cannot find it",
                       "use at most " + std::to_string(bot.size() - (characteristics.size() - kMaxGamePath))
                           + " characters");
    // Without a game, only the name's own rules can be checked.
    if (!game)
        return findings.list;
    const std::string modelSkin = std::string(model) + "/" + std::string(skin);
    for (const GameBot& other : gameBots(*game)) {
        // Bots that wear this very model and skin are this skin's own bot, not a clash.
        if (equalsIgnoringCase(other.model, modelSkin))
            continue;
        const std::string where = other.list + (other.pk3.empty() ? "" : " in " + other.pk3);
        // The same name counts as a clash, and so does a bot elsewhere whose aifile points at the
        // characteristic file this name would use.
        if (equalsIgnoringCase(other.name, bot))
            findings.error(where, "the game already has a bot called " + other.name + ", wearing " + other.model,
                           "give this skin's bot another name");
        else if (equalsIgnoringCase(other.aifile, "bots/" + botFileName(bot, BotFile::Characteristics)))
            findings.error(where,
                           "the bot " + other.name + ", wearing " + other.model + ", uses the bot files named " + bot,
                           "give this skin's bot another name");
    }
    return findings.list;
}

std::vector<Finding> checkBot(const GameFileSystem& game, std::string_view model, std::string_view skinView,
                              std::string_view botView)
{
    Findings findings;
    const std::string skin(skinView);
    const std::string modelSkin = std::string(model) + "/" + skin;
    std::string bot(botView);
    std::string botList = "scripts/" + bot + ".bot";
    if (bot.empty()) {
        // The skin's own bot is the one that wears it; a bot of the skin's name that wears
        // another skin belongs to that skin.
        const std::vector<GameBot> bots = gameBots(game);
        const GameBot* own = nullptr;
        // The first bot that wears the skin is taken, then replaced by any later one whose name is
        // the skin's name. A wearer named like the skin therefore wins, the last one if there are
        // several.
        for (const GameBot& candidate : bots) {
            if (equalsIgnoringCase(candidate.model, modelSkin) && (!own || equalsIgnoringCase(candidate.name, skin)))
                own = &candidate;
        }
        if (own) {
            // The files carry the name of the aifile bots/<bot>_c.c, as the wizard writes them,
            // whatever the entry's name (which may hold a blank).
            const std::string prefix = "bots/";
            const std::string suffix = botFileName("", BotFile::Characteristics);
            const std::string& aifile = own->aifile;
            // Only a path of the form bots/<name>_c.c with no deeper folder yields the file name.
            // For example, "bots/grim_c.c" gives "grim". Any other aifile falls back to the
            // entry's name.
            if (aifile.size() > prefix.size() + suffix.size()
                && equalsIgnoringCase(aifile.substr(0, prefix.size()), prefix)
                && equalsIgnoringCase(aifile.substr(aifile.size() - suffix.size()), suffix)
                && aifile.find('/', prefix.size()) == std::string::npos)
                bot = aifile.substr(prefix.size(), aifile.size() - prefix.size() - suffix.size());
            else
                bot = own->name;
            botList = own->list;
        } else {
            // No bot wears the skin, but a bot named like the skin exists and wears another one.
            // It belongs to that skin, so nothing is judged here.
            for (const GameBot& other : bots) {
                if (equalsIgnoringCase(other.name, skin))
                    return findings.list;
            }
            bot = skin;
            botList = "scripts/" + bot + ".bot";
        }
    }
    const std::string readme = playerModelPath(model) + "/" + readmeFileName(skin);

    std::string listText;
    std::string listFile;
    if (const auto list = game.find(botList)) {
        listFile = botList;
        // An oversized list is reported but still read, so its entry can be judged as well.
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
    // All four files are looked at. Any one existing means a bot was made.
    for (const BotFile file : kBotFiles)
        anyBotFile = game.exists(std::string(kBotFolder) + "/" + botFileName(bot, file)) || anyBotFile;
    if (listFile.empty() && !anyBotFile)
        return findings.list; // no bot was made for this skin

    for (const BotFile file : kBotFiles) {
        const std::string path = std::string(kBotFolder) + "/" + botFileName(bot, file);
        // Each missing file is its own error, and the checks go on.
        if (!game.exists(path)) {
            const std::string why = game.whyNotFound(path);
            findings.error(path,
                           "the bot's file " + (why.empty() ? "is missing" : "cannot be used (" + why + ")")
                               + ": the game cannot load the bot as made",
                           "make the bot again");
        }
    }
    // The files exist but no entry can be found, so the entry checks cannot run.
    if (listFile.empty()) {
        findings.error(botList,
                       "the bot has no entry in a bot list: the game answers \"Bot '" + bot + "' not defined\"",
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
    const BotEntry* entry = nullptr;
    // The entry that wears this model and skin is chosen. If several do, the first is used.
    for (const auto& candidate : *entries) {
        const BotValue* m = valueOf(candidate, "model");
        if (m && equalsIgnoringCase(m->value, modelSkin)) {
            entry = &candidate;
            break;
        }
    }
    if (!entry) {
        findings.error(listFile, "no bot entry wears " + modelSkin,
                       "add \"model " + modelSkin + "\" to the bot's entry");
        return findings.list;
    }
    for (const auto& value : *entry) {
        // Each value that spilled onto further tokens is reported. For the name key, the message
        // also gives the split name the game would look for.
        if (!value.spilled.empty())
            findings.error(listFile,
                           "the value of " + value.key + " holds a blank without quotes: the game reads only \""
                               + value.value + "\""
                               + (equalsIgnoringCase(value.key, "name")
                                      ? " and knows no bot \"" + value.value + " " + value.spilled + "\""
                                      : ""),
                           "write " + value.key + " \"" + value.value + " " + value.spilled + "\"");
    }
    const BotValue* name = valueOf(*entry, "name");
    if (!name || name->value.empty())
        findings.error(listFile, "the bot entry has no name", "add \"name " + bot + "\"");
    const BotValue* aifile = valueOf(*entry, "aifile");
    const std::string characteristics = std::string(kBotFolder) + "/" + botFileName(bot, BotFile::Characteristics);
    if (!aifile || aifile->value.empty()) {
        findings.error(listFile, "the bot entry has no aifile: the game cannot load the bot",
                       "add \"aifile bots/" + botFileName(bot, BotFile::Characteristics) + "\"");
    } else if (!game.exists("botfiles/" + aifile->value)) {
        findings.error(listFile, "the bot's aifile botfiles/" + aifile->value + " is not in the game",
                       "correct the aifile path");
    }

    // The chat name must be one of the chat file's chats, or the bot stays out of the game.
    try {
        if (game.exists(characteristics)) {
            const std::string text = game.read(characteristics, kMaxBotFileBytes);
            const std::string chatName = tokenAfter(text, "CHARACTERISTIC_CHAT_NAME");
            std::string chatFile = tokenAfter(text, "CHARACTERISTIC_CHAT_FILE");
            // A characteristic file that names no chat file falls back to the bot's own chat file.
            // A named one is read under botfiles/.
            chatFile = chatFile.empty() ? std::string(kBotFolder) + "/" + botFileName(bot, BotFile::Chat)
                                        : "botfiles/" + chatFile;
            if (!chatName.empty() && game.exists(chatFile)
                && !chatFileHas(game.read(chatFile, kMaxBotFileBytes), chatName))
                findings.error(chatFile,
                               "the chat file has no chat \"" + chatName + "\", the chat name of " + characteristics
                                   + ": the game keeps the bot out",
                               "name the chat in " + chatFile + " \"" + chatName + "\"");
        }
    } catch (const Error& e) {
        // Reported against the file whose read failed, either the characteristic file or the chat
        // file.
        findings.error(e.path(), "the bot file cannot be read: " + e.reason(), "make the bot again");
    }
    return findings.list;
}

} // namespace fl
