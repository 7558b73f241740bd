#pragma once

namespace Mox {

// What the social client tells its host about the dashboard overlay: the host stops
// the frame timer while the dashboard shows and starts it again once it has gone.
class ISocialDelegate
{
public:
    virtual ~ISocialDelegate() = default;
    virtual void DashboardWillAppear() = 0;
    virtual void DashboardDidDisappear() = 0;
};

// The delegate container handed to the social client when it starts. Shared: the
// social binding and the running client each hold a reference. It does not own the
// delegate, which outlives it.
struct SocialDelegates
{
    explicit SocialDelegates(ISocialDelegate* target) : delegate(target) {}

    ISocialDelegate* delegate;
};

} // namespace Mox
