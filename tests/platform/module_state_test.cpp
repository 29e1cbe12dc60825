/*
 * Checks how ModuleStateScope selects the source that CurrentResourceSource returns. Scopes nest
 * and give back the earlier source when they end, and the choice holds for one thread only. A
 * scope also shares ownership of its source, which the second test shows by dropping the outside
 * reference first.
 */
#include <thread>

#include <gtest/gtest.h>

#include "platform/module_state.h"

namespace vexa::platform {
namespace {

// Finds nothing for any request and only reports its own destruction through the flag, which must
// therefore outlive it.
struct FakeSkin : ResourceSource {
  explicit FakeSkin(bool* destroyed) : destroyed(destroyed) {}
  ~FakeSkin() override { *destroyed = true; }
  std::optional<std::string> FindString(std::uint32_t) const override { return std::nullopt; }
  std::span<const std::uint8_t> FindBitmap(std::uint32_t) const override { return {}; }
  std::span<const std::uint8_t> FindNamedBitmap(std::string_view) const override { return {}; }
  std::span<const std::uint8_t> FindRegion(std::uint32_t) const override { return {}; }
  const DialogTemplate* FindDialog(std::uint32_t) const override { return nullptr; }
  bool* destroyed;
};

TEST(ModuleState, ScopesSelectAndRestoreTheSourcePerThread) {
  bool destroyed = false;
  auto skin = std::make_shared<FakeSkin>(&destroyed);
  EXPECT_EQ(CurrentResourceSource(), nullptr);  // the library's own resources
  {
    ModuleStateScope use_skin(skin);
    EXPECT_EQ(CurrentResourceSource(), skin.get());
    {
      ModuleStateScope use_own(nullptr);
      EXPECT_EQ(CurrentResourceSource(), nullptr);
    }
    EXPECT_EQ(CurrentResourceSource(), skin.get());
    // Starts as the skin, so the null seen afterwards must have been written by the other thread,
    // which has no scope of its own.
    const ResourceSource* seen_by_other = skin.get();
    std::thread([&] { seen_by_other = CurrentResourceSource(); }).join();
    EXPECT_EQ(seen_by_other, nullptr);
  }
  EXPECT_EQ(CurrentResourceSource(), nullptr);
  // The local pointer still owns the skin, so the end of the scope released only one of two
  // references.
  EXPECT_FALSE(destroyed);
}

TEST(ModuleState, TheSourceLivesAsLongAsAScopeUsesIt) {
  bool destroyed = false;
  auto skin = std::make_shared<FakeSkin>(&destroyed);
  {
    ModuleStateScope use_skin(skin);
    skin.reset();  // the skin is replaced while a flow still shows it
    EXPECT_FALSE(destroyed);
    EXPECT_NE(CurrentResourceSource(), nullptr);
  }
  // The scope held the last reference, so its end destroys the skin.
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(CurrentResourceSource(), nullptr);
}

}  // namespace
}  // namespace vexa::platform
