// SmallVector against std::vector: the same random sequences of operations
// on both, compared after every step, for vectors that stay inline, move to
// the heap and come back to a smaller size, and for element types of
// several widths. A glyph's bits and code points live in SmallVector, so a
// difference here is a glyph that differs from what was read.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "glyftool/model/small_vector.h"

namespace {

template <typename T, size_t Inline>
class Differential {
 public:
  explicit Differential(uint32_t seed) : Random(seed) {}

  void Run(int steps) {
    for (int step = 0; step < steps; step++) {
      std::string done = Step();
      ASSERT_TRUE(Small.size() == Model.size() && Small == Model)
          << "after step " << step << " (" << done << "): " << Small.size() << " elements against "
          << Model.size();
      if (HasFailure()) return;
    }
  }

 private:
  bool HasFailure() const { return ::testing::Test::HasFailure(); }

  // Sizes around the inline capacity, and now and then well past it.
  size_t SomeSize() {
    std::uniform_int_distribution<size_t> near(0, 2 * Inline + 2);
    std::uniform_int_distribution<size_t> far(0, 8 * Inline + 40);
    return Random() % 4 == 0 ? far(Random) : near(Random);
  }
  T SomeValue() { return static_cast<T>(Random()); }

  std::string Step() {
    switch (Random() % 12) {
      case 0: {
        T value = SomeValue();
        Small.push_back(value);
        Model.push_back(value);
        return "push_back";
      }
      case 1:
        if (Model.empty()) return "pop_back of none";
        Small.pop_back();
        Model.pop_back();
        return "pop_back";
      case 2: {
        size_t count = SomeSize();
        T value = SomeValue();
        Small.assign(count, value);
        Model.assign(count, value);
        return "assign " + std::to_string(count) + " copies";
      }
      case 3: {
        std::vector<T> items(SomeSize());
        for (T& item : items) item = SomeValue();
        Small.assign(items.begin(), items.end());
        Model.assign(items.begin(), items.end());
        return "assign a range of " + std::to_string(items.size());
      }
      case 4: {
        size_t count = SomeSize();
        Small.resize(count);
        Model.resize(count);
        return "resize to " + std::to_string(count);
      }
      case 5:
        Small.clear();
        Model.clear();
        return "clear";
      case 6: {
        SmallVector<T, Inline> copy(Small);
        Small = SmallVector<T, Inline>();
        Small = copy;
        EXPECT_TRUE(copy == Model);
        return "copy and copy-assign";
      }
      case 7: {
        SmallVector<T, Inline> moved(std::move(Small));
        EXPECT_TRUE(Small.empty());
        Small = std::move(moved);
        return "move and move-assign";
      }
      case 8: {
        std::vector<T> items(SomeSize());
        for (T& item : items) item = SomeValue();
        Small = items;
        Model = items;
        return "assign a std::vector of " + std::to_string(items.size());
      }
      case 9: {
        // Assigned from its own elements, as a glyph's bits are narrowed.
        std::vector<T> items(Model.begin(), Model.begin() + static_cast<std::ptrdiff_t>(Model.size() / 2));
        Small.assign(Small.begin(), Small.begin() + Model.size() / 2);
        Model = items;
        return "assign its own first half";
      }
      case 10: {
        if (Model.empty()) return "write to none";
        size_t at = Random() % Model.size();
        T value = SomeValue();
        Small[at] = value;
        Model[at] = value;
        EXPECT_EQ(Small.front(), Model.front());
        EXPECT_EQ(Small.back(), Model.back());
        return "write element " + std::to_string(at);
      }
      default: {
        std::vector<T> back = Small.ToVector();
        EXPECT_EQ(back, Model);
        SmallVector<T, Inline> other(back);
        EXPECT_TRUE(other == Small);
        return "to a std::vector and back";
      }
    }
  }

  std::mt19937 Random;
  SmallVector<T, Inline> Small;
  std::vector<T> Model;
};

TEST(GlyftoolSmallVector, EveryOperationLeavesWhatStdVectorLeaves) {
  for (uint32_t seed = 1; seed <= 40; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Differential<uint8_t, 16>(seed).Run(400);
    Differential<uint8_t, 1>(seed).Run(400);
    Differential<uint32_t, 2>(seed).Run(400);
    Differential<uint16_t, 7>(seed).Run(400);
    if (::testing::Test::HasFailure()) return;
  }
}

// The cases a random sequence may reach only by chance: assigning fewer
// copies over a longer vector, inline and on the heap, and growing by
// resize over elements that were there.
TEST(GlyftoolSmallVector, AssignReplacesEveryElementAndResizeKeepsThem) {
  struct Case {
    const char* What;
    size_t Before;
    size_t Count;
  };
  const Case cases[] = {
      {"fewer, inline", 3, 2},       {"more, inline", 2, 4},       {"fewer, from the heap", 20, 3},
      {"more, onto the heap", 3, 20}, {"as many, on the heap", 20, 20}, {"none", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SmallVector<uint8_t, 4> small;
    std::vector<uint8_t> model;
    for (size_t i = 0; i < c.Before; i++) {
      small.push_back(static_cast<uint8_t>(i + 1));
      model.push_back(static_cast<uint8_t>(i + 1));
    }
    SmallVector<uint8_t, 4> resized = small;
    small.assign(c.Count, 0xAA);
    model.assign(c.Count, 0xAA);
    EXPECT_TRUE(small == model);
    std::vector<uint8_t> grown(resized.begin(), resized.end());
    resized.resize(c.Count);
    grown.resize(c.Count);
    EXPECT_TRUE(resized == grown);
  }
}

}  // namespace
