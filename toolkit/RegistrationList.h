#pragma once

#include <algorithm>
#include <vector>

// The registrations of one kind held by a view context: plain pointers it does not own, in
// registration order, duplicates allowed. Notifications walk a snapshot and skip an entry that
// was removed meanwhile, so a listener may register or unregister anything (itself included)
// while it is being told, and one destroyed by an earlier listener is never called.
template <typename Registrant>
class RegistrationList
{
public:
    void add (Registrant* registrant) { entries.push_back (registrant); }

    // Erases every occurrence; an entry that was never added changes nothing.
    void removeAll (Registrant* registrant)
    {
        entries.erase (std::remove (entries.begin(), entries.end(), registrant), entries.end());
    }

    bool isEmpty() const noexcept { return entries.empty(); }

    bool contains (const Registrant* registrant) const
    {
        return std::find (entries.begin(), entries.end(), registrant) != entries.end();
    }

    template <typename Call>
    void forEach (Call&& call) const
    {
        const auto snapshot = entries;

        for (auto* registrant : snapshot)
            if (contains (registrant))
                call (*registrant);
    }

private:
    std::vector<Registrant*> entries;
};
