/*
 * Checks a container of per-entry flags by applying each random edit both to it and to a simple
 * model, then comparing the two completely. The comparison covers size, both counts, every flag,
 * and the lookup from the k-th unflagged entry to its position. The first mismatch ends the test,
 * so later edits never run on diverged state. A short case at the end empties a filled container.
 */
#include "engine/selection/PoolFlags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace arvella {
namespace {

// The flags against a plain vector of bools after every step of a seeded run of random edits:
// inserts and erases anywhere (so that flags cross the 64-bit words in both directions), sets,
// clears and appends, on pools from empty to a few hundred entries.
TEST(PoolFlagsTest, EveryEditKeepsTheFlagsTheirCountsAndTheirOrder)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        PoolFlags flags;
        std::vector<bool> model;
        // Gives 0 to bound - 1, and 0 for an empty pool, so the set and erase cases also try
        // position 0 when nothing is there.
        const auto pick = [&random](int bound) { return int(random() % unsigned(std::max(bound, 1))); };
        for (int step = 0; step < 3000; ++step) {
            const int size = int(model.size());
            std::string what;
            switch (random() % 7) {
            case 0:
            case 1: {
                const int p = pick(size);
                const bool flagged = random() % 2 != 0;
                flags.set(p, flagged);
                if (p < size)
                    model[std::size_t(p)] = flagged;
                what = "set " + std::to_string(p);
                break;
            }
            case 2: {
                // Reaches one past the end position: with 10 entries p can be 11, which must
                // insert at 10 as the model does. Inserted entries start unflagged.
                const int p = pick(size + 2);
                // Up to 70 entries at once shifts flags by more than a whole word; from 300
                // entries on, at most 3 keep growth slow.
                const int count = 1 + pick(size < 300 ? 70 : 3);
                flags.insert(p, count);
                model.insert(model.begin() + std::min(p, size), std::size_t(count), false);
                what = "insert " + std::to_string(count) + " at " + std::to_string(p);
                break;
            }
            case 3:
            case 4: {
                const int p = pick(size);
                flags.erase(p);
                if (p < size)
                    model.erase(model.begin() + p);
                what = "erase " + std::to_string(p);
                break;
            }
            case 5: {
                const bool flagged = random() % 2 != 0;
                flags.append(flagged);
                model.push_back(flagged);
                what = "append";
                break;
            }
            default:
                if (random() % 8 == 0) {
                    flags.clearFlags();
                    std::fill(model.begin(), model.end(), false);
                    what = "clear flags";
                } else {
                    // Positions just outside either end must be ignored, so the model stays
                    // untouched.
                    flags.set(-1, true);
                    flags.set(size, true);
                    what = "set outside";
                }
                break;
            }
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what);
            ASSERT_EQ(flags.size(), int(model.size()));
            const int flagged = int(std::count(model.begin(), model.end(), true));
            ASSERT_EQ(flags.flaggedCount(), flagged);
            ASSERT_EQ(flags.unflaggedCount(), int(model.size()) - flagged);
            // Counts unflagged entries passed so far. For flags 0, 1, 0 the lookups are 0 to 0 and
            // 1 to 2, then 2 gives -1.
            int k = 0;
            for (int p = 0; p < int(model.size()); ++p) {
                ASSERT_EQ(flags.isFlagged(p), bool(model[std::size_t(p)])) << "position " << p;
                if (!model[std::size_t(p)])
                    ASSERT_EQ(flags.unflaggedPosition(k++), p);
            }
            ASSERT_EQ(flags.unflaggedPosition(k), -1);
            ASSERT_FALSE(flags.isFlagged(int(model.size())));
        }
    }
    PoolFlags flags;
    flags.insert(0, 5);
    flags.clear();
    EXPECT_TRUE(flags.empty());
    EXPECT_EQ(flags.unflaggedPosition(0), -1);
}

} // namespace
} // namespace arvella
