#pragma once
#include <cstdint>
#include <memory>

struct lua_State;

namespace Mox {

class SocialClient;
struct SocialDelegates;

// The social gaming binding: registers the script table Scorely on the main script's
// state and sets the global Scorely to a handle on itself, through which scripts start
// the service with their own product key, secret and display name, submit scores, read
// the best score, unlock achievements, post and open the dashboard. Nothing of the
// service's credentials is kept here.
class MoxScorely
{
public:
    // Takes a reference on the delegate container until Release. The client outlives the
    // binding; the state is used only here.
    MoxScorely(SocialClient& client, lua_State* state, std::shared_ptr<SocialDelegates> container);
    MoxScorely(const MoxScorely&) = delete;
    MoxScorely& operator=(const MoxScorely&) = delete;

    // Starts the client, or starts it again with the new values.
    void Init(const char* productKey, const char* secret, const char* displayName);
    // Only when the player approved the service.
    void SetHighscore(int32_t score, const char* leaderboardId);
    void PostOnSocialNetwork(const char* text, const char* imageName);
    // Shuts the client down when Init started it; drops the container in every case.
    void Release();

    SocialClient& Client() { return client_; }

    bool initialized = false;
    std::shared_ptr<SocialDelegates> delegates;
    lua_State* luaState;

private:
    SocialClient& client_;
};

// Registers the Scorely methods table and its registry metatable on L.
int luaopen_MoxScorely(lua_State* L);

} // namespace Mox
