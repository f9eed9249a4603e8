/*
 * Supplies the fixed suggestions for blocking and turns a suggestion or the student's own choice
 * into BlockedApp values. The lists are built on first use and live until the program ends, so the
 * references returned stay valid. Nothing here stores a block; callers receive values and decide
 * what to do with them.
 */
#include "App/Features/FocusGuard/ShieldSettings.h"

namespace talvor::ShieldSettings {

const std::vector<SuggestedApp>& suggestedApps() {
    // Roblox, the Epic Games store and WhatsApp have no Linux client of their own: the
    // clients students install for them stand in.
    static const std::vector<SuggestedApp> apps{
        {"Discord", {"discord", "com.discordapp.Discord"}},
        {"Steam", {"steam", "com.valvesoftware.Steam"}},
        {"Roblox", {"org.vinegarhq.Sober"}},
        {"Minecraft", {"minecraft-launcher", "com.mojang.Minecraft"}},
        {"Epic Games", {"heroic", "com.heroicgameslauncher.hgl"}},
        {"WhatsApp", {"whatsapp-for-linux", "com.github.eneshecan.WhatsAppForLinux", "com.rtosta.zapzap"}},
    };
    return apps;
}

// The order of the ids is the order of preference: with both Discord ids installed, "discord" is
// taken and the Flathub id is not looked up. The name comes from the suggestion, not from the
// catalog.
std::optional<DistractionShield::BlockedApp> offered(const SuggestedApp& app, const AppCatalog& catalog) {
    for (const std::string& id : app.ids)
        if (catalog.isInstalled(id)) return DistractionShield::BlockedApp{id, app.name};
    return std::nullopt;
}

const std::vector<std::string>& suggestedSites() {
    // Video sharing, photo sharing, short videos, films, chat, forums, microblogging, live
    // streaming and a game.
    static const std::vector<std::string> sites{
        "youtube.com", "instagram.com", "tiktok.com", "netflix.com", "discord.com",
        "reddit.com",  "x.com",         "twitch.tv",  "roblox.com",
    };
    return sites;
}

const std::vector<std::pair<std::string, std::string>>& privateWindowSteps() {
    static const std::vector<std::pair<std::string, std::string>> steps{
        {"chromium",
         "Blocked sites still open in Incognito windows until you turn on \u201CDeveloper mode\u201D and "
         "then \u201CAllow in Incognito\u201D under Details of Talvor Planner in chrome://extensions. "
         "Without Developer mode, Chromium turns Talvor Planner off at that switch until it restarts."},
        {"firefox",
         "Blocked sites still open in private windows until you set \u201CRun in Private Windows\u201D "
         "to Allow for Talvor Planner in about:addons."},
    };
    return steps;
}

// A cancelled chooser and a choice in which each entry is filtered out both give an empty list, so
// callers cannot tell them apart. The chooser's order is kept.
std::vector<DistractionShield::BlockedApp> chooseApps(AppChooser& chooser, std::string_view ownId) {
    std::vector<DistractionShield::BlockedApp> chosen;
    const auto apps = chooser.choose("Add");
    if (!apps) return chosen;
    for (const AppCatalog::App& app : *apps)
        if (!app.bundleId.empty() && app.bundleId != ownId) chosen.push_back({app.bundleId, app.name});
    return chosen;
}

}  // namespace talvor::ShieldSettings
