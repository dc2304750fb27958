// ListenerRegistration as a game scopes it: registered for its lifetime, and
// on destruction out of the slot only if its listener is still the one there.

#include "ListenerRegistration.h"

#include <gtest/gtest.h>

#include <string>

#include "IAP.h"
#include "IAPQueuedListener.h"
#include "support/recording_listener.h"

namespace velmora_test {
namespace {

using velmora::IAP;
using velmora::IAPListener;
using velmora::ListenerRegistration;

// What the game does to the slot while the registration lives, and what the
// slot holds once the registration is gone.
enum class After { other, empty };

struct Scope {
    const char* name;
    void (*meanwhile)(IAPListener& other);
    After after;
};

// GoogleTest would print the row's bytes, padding included.
void PrintTo(const Scope& row, std::ostream* out) {
    *out << row.name;
}

class ListenerRegistrationTest : public ::testing::TestWithParam<Scope> {};

TEST_P(ListenerRegistrationTest, DestructionRemovesOnlyItsOwnListener) {
    const Scope& c = GetParam();
    RecordingListener game;
    RecordingListener other;
    {
        const ListenerRegistration registration(game);
        EXPECT_EQ(IAP::getListener(), &game);
        c.meanwhile(other);
    }
    EXPECT_EQ(IAP::getListener(), c.after == After::other ? &other : nullptr);
    IAP::removeListener();
}

INSTANTIATE_TEST_SUITE_P(
    WhileItLives, ListenerRegistrationTest,
    ::testing::Values(Scope{"NothingChanges", [](IAPListener&) {}, After::empty},
                      Scope{"AnotherListenerIsRegistered",
                            [](IAPListener& other) { IAP::setListener(&other); }, After::other},
                      Scope{"TheSlotIsEmptied", [](IAPListener&) { IAP::removeListener(); },
                            After::empty}),
    [](const ::testing::TestParamInfo<Scope>& row) { return std::string(row.param.name); });

// The README's order: the queued listener, then its registration; both go at
// the end of the scope, the registration first.
TEST(ListenerRegistrationTest, RegistersAQueuedListenerForTheScope) {
    RecordingListener game;
    {
        velmora::IAPQueuedListener queued(game);
        const ListenerRegistration registration(queued);
        EXPECT_EQ(IAP::getListener(), &queued);
    }
    EXPECT_EQ(IAP::getListener(), nullptr);
}

}  // namespace
}  // namespace velmora_test
