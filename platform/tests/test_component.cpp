#include "platform/component.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp1251.h"

using namespace orb;

namespace {

// An owner that may force any name on its components, duplicates included.
class Owner : public TComponent {
 public:
  Owner() : TComponent(nullptr) {}
  static void Force(TComponent* c, const std::string& name) { RenameComponent(c, name); }
};

// The earliest component of owner named name, case-insensitively, by a walk.
TComponent* Walk(const TComponent& owner, const std::string& name) {
  if (name.empty()) return nullptr;
  for (int i = 0; i < owner.ComponentCount(); ++i)
    if (AnsiUpperCase(owner.Components(i)->Name()) == AnsiUpperCase(name)) return owner.Components(i);
  return nullptr;
}

}  // namespace

TEST(ComponentNames, FoundWhateverTheCaseAndUniqueAmongAnOwnersComponents) {
  Owner owner;
  auto* a = new TComponent(&owner);
  a->SetName("Station12");
  auto* b = new TComponent(&owner);
  Owner::Force(b, "Станция");
  EXPECT_EQ(a, owner.FindComponent("STATION12"));
  EXPECT_EQ(a, owner.FindComponent("station12"));
  EXPECT_EQ(b, owner.FindComponent("СТАНЦИЯ"));
  EXPECT_EQ(nullptr, owner.FindComponent("Station1"));
  EXPECT_EQ(nullptr, owner.FindComponent(""));

  auto* c = new TComponent(&owner);
  EXPECT_THROW(c->SetName("STATION12"), EComponentError);
  EXPECT_EQ("", c->Name());
  a->SetName("Haul1");  // the old name is free again
  c->SetName("station12");
  EXPECT_EQ(c, owner.FindComponent("Station12"));
  EXPECT_EQ(a, owner.FindComponent("HAUL1"));

  // A component that leaves its owner is no longer found there.
  const unsigned removals = owner.ComponentRemovals();
  delete c;
  EXPECT_EQ(nullptr, owner.FindComponent("Station12"));
  Owner other;
  other.InsertComponent(a);
  EXPECT_EQ(nullptr, owner.FindComponent("Haul1"));
  EXPECT_EQ(a, other.FindComponent("haul1"));
  EXPECT_EQ(removals + 2, owner.ComponentRemovals());
}

// Thousands of components under names drawn from a small pool, renamed,
// forced into duplicates, moved and freed at random: every name is found as a
// walk over the components finds it (the earliest of duplicates).
TEST(ComponentNames, IndexAgreesWithAWalkThroughGrowthDuplicatesAndRemovals) {
  std::mt19937 random(20261216);
  std::vector<std::string> pool;
  for (int i = 0; i < 400; ++i) pool.push_back((i % 3 ? "Block" : "блок") + std::to_string(i));
  pool.push_back("BLOCK7");
  auto pick = [&](std::size_t n) { return static_cast<int>(random() % n); };

  Owner owner, other;
  for (int step = 0; step < 6000; ++step) {
    const int count = owner.ComponentCount();
    switch (count < 50 ? 0 : pick(5)) {
      case 0:
      case 1:
        Owner::Force(new TComponent(&owner), pool[static_cast<std::size_t>(pick(pool.size()))]);
        break;
      case 2:
        Owner::Force(owner.Components(pick(static_cast<std::size_t>(count))),
                     pick(8) ? pool[static_cast<std::size_t>(pick(pool.size()))] : std::string());
        break;
      case 3:
        delete owner.Components(pick(static_cast<std::size_t>(count)));
        break;
      default: {
        TComponent* moved = owner.Components(pick(static_cast<std::size_t>(count)));
        try {
          other.InsertComponent(moved);
        } catch (const EComponentError&) {
          ASSERT_EQ(&owner, moved->Owner());  // refused: the name is taken there
        }
        break;
      }
    }
    if (step % 500 == 499)
      for (const std::string& name : pool) {
        ASSERT_EQ(Walk(owner, name), owner.FindComponent(name)) << name << " at step " << step;
        ASSERT_EQ(Walk(other, name), other.FindComponent(AnsiLowerCase(name))) << name << " at step " << step;
      }
  }
  owner.DestroyComponents();
  for (const std::string& name : pool) EXPECT_EQ(nullptr, owner.FindComponent(name));
}
