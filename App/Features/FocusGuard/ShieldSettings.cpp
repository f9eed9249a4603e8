#include "App/Features/FocusGuard/ShieldSettings.h"

namespace talvor::ShieldSettings {

const std::vector<DistractionShield::BlockedApp>& suggestedApps() {
    static const std::vector<DistractionShield::BlockedApp> apps{
        {"com.hnc.Discord", "Discord"},
        {"com.valvesoftware.steam", "Steam"},
        {"com.roblox.RobloxPlayer", "Roblox"},
        {"com.mojang.minecraftlauncher", "Minecraft"},
        {"com.epicgames.EpicGamesLauncher", "Epic Games"},
        {"net.whatsapp.WhatsApp", "WhatsApp"},
    };
    return apps;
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

std::vector<DistractionShield::BlockedApp> chooseApps(AppChooser& chooser, std::string_view ownId) {
    std::vector<DistractionShield::BlockedApp> chosen;
    const auto apps = chooser.choose("Add");
    if (!apps) return chosen;
    for (const AppCatalog::App& app : *apps)
        if (!app.bundleId.empty() && app.bundleId != ownId) chosen.push_back({app.bundleId, app.name});
    return chosen;
}

}  // namespace talvor::ShieldSettings
