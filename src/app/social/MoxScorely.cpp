#include "app/social/MoxScorely.h"
#include "app/social/SocialClient.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineCallRows.h"

#include <cmath>
#include <cstring>
#include <lua.hpp>

namespace Mox {

namespace {

constexpr const char* kTable = "Scorely";
// The platform's landscape-left interface orientation: where the engine starts.
constexpr int kDashboardOrientation = 4;

MoxScorely* CheckScorely(lua_State* L)
{
    return static_cast<MoxScorely*>(MoxLua_CheckHandle(L, 1, kTable));
}

// An id that the client takes as a C string: a zero byte in it would cut it short and make
// two different ids one.
const char* CheckId(lua_State* L, int index, const char* what)
{
    size_t length = 0;
    const char* id = luaL_checklstring(L, index, &length);
    if (std::strlen(id) != length)
        luaL_argerror(L, index, lua_pushfstring(L, "%s holds a zero byte", what));
    return id;
}

// The score is a signed 32-bit value; a fraction is dropped (12.9 is 12), but a number
// that does not fit is refused rather than wrapped into some other score.
int32_t CheckScore(lua_State* L, int index)
{
    const lua_Number score = luaL_checknumber(L, index);
    if (std::isnan(score))
        luaL_argerror(L, index, "score is not a number (NaN)");
    if (!(score > -2147483649.0 && score < 2147483648.0))
        luaL_argerror(L, index,
                      lua_pushfstring(L, "score %f is outside the signed 32-bit range", score));
    return int32_t(score);
}

int Scy_Init(lua_State* L)
{
    MoxScorely* scorely = CheckScorely(L);
    const char* productKey = luaL_checklstring(L, 2, nullptr);
    const char* secret = luaL_checklstring(L, 3, nullptr);
    const char* displayName = luaL_checklstring(L, 4, nullptr);
    scorely->Init(productKey, secret, displayName);
    return 0;
}

int Scy_SetHighscore(lua_State* L)
{
    MoxScorely* scorely = CheckScorely(L);
    const int32_t score = CheckScore(L, 2);
    const char* leaderboardId = CheckId(L, 3, "leaderboard id");
    scorely->SetHighscore(score, leaderboardId);
    return 0;
}

int Scy_GetHighscore(lua_State* L)
{
    MoxScorely* scorely = CheckScorely(L);
    const char* leaderboardId = CheckId(L, 2, "leaderboard id");
    SocialClient& client = scorely->Client();
    const std::optional<int64_t> best =
        client.StoredHighScore(client.LocalPlayer(), leaderboardId, true);
    // Scores go in and are stored as 32-bit values; the low 32 bits are all there is.
    const int32_t score = best ? int32_t(uint32_t(uint64_t(*best))) : 0;
    lua_pushnumber(L, lua_Number(score));
    return 1;
}

int Scy_UnlockAchievement(lua_State* L)
{
    MoxScorely* scorely = CheckScorely(L);
    const char* achievementId = CheckId(L, 2, "achievement id");
    SocialClient& client = scorely->Client();
    if (client.HasPlayerApproved())
        client.UnlockAchievement(achievementId);
    return 0;
}

int Scy_PostOnSocialNetwork(lua_State* L)
{
    MoxScorely* scorely = CheckScorely(L);
    const char* text = luaL_checklstring(L, 2, nullptr);
    // The image name counts only when it is the last of exactly three values.
    const char* imageName = lua_gettop(L) == 3 ? luaL_checklstring(L, 3, nullptr) : nullptr;
    scorely->PostOnSocialNetwork(text, imageName);
    return 0;
}

int Scy_ShowDashboard(lua_State* L)
{
    CheckScorely(L)->Client().OpenDashboard();
    return 0;
}

constexpr luaL_Reg Scy_methods[] = {
    {"Init", Scy_Init},
    {"SetHighscore", Scy_SetHighscore},
    {"GetHighscore", Scy_GetHighscore},
    {"UnlockAchievement", Scy_UnlockAchievement},
    {"PostOnSocialNetwork", Scy_PostOnSocialNetwork},
    {"ShowDashboard", Scy_ShowDashboard},
    {nullptr, nullptr},
};

constexpr luaL_Reg Scy_metamethods[] = {
    {nullptr, nullptr},
};

} // namespace

int luaopen_MoxScorely(lua_State* L)
{
    MoxLua_RegisterTable(L, kTable, MoxLua_BindingRows<Scy_methods>,
                         MoxLua_BindingRows<Scy_metamethods>);
    return 0;
}

MoxScorely::MoxScorely(SocialClient& client, lua_State* state,
                       std::shared_ptr<SocialDelegates> container)
    : delegates(std::move(container)), luaState(state), client_(client)
{
    luaopen_MoxScorely(state);
    // Replaces the methods table under the same global name; the methods stay reachable
    // through the handle's __index.
    MoxLua_PushHandle(state, this, kTable);
    lua_setglobal(state, kTable);
}

void MoxScorely::Init(const char* productKey, const char* secret, const char* displayName)
{
    SocialSettings settings;
    settings.dashboardOrientation = kDashboardOrientation;
    settings.shortDisplayName = displayName;
    settings.invertNotifications = true;
    client_.Start(productKey, secret, displayName, settings, delegates);
    initialized = true;
}

void MoxScorely::SetHighscore(int32_t score, const char* leaderboardId)
{
    if (!client_.HasPlayerApproved())
        return;
    client_.SubmitScore(int64_t(score), leaderboardId, {}, {});
}

void MoxScorely::PostOnSocialNetwork(const char* text, const char* imageName)
{
    if (!client_.HasPlayerApproved())
        return;
    if (imageName == nullptr)
        client_.PostText(text);
    else
        client_.PostTextWithImage(text, imageName);
}

void MoxScorely::Release()
{
    if (initialized)
        client_.Shutdown();
    delegates.reset();
}

} // namespace Mox
