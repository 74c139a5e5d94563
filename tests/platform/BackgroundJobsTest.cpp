/*
 * Checks when a background job's result reaches the code awaiting it and when it is replaced by an
 * empty optional. Jobs run on a pool under a kind name; a newer job of that kind, a superseded
 * prefix or a destroyed owner makes the older result stale. A semaphore holds chosen jobs back so
 * that they are certain to become stale before they end.
 */
#include "platform/BackgroundJobs.h"
#include "platform/BackgroundPools.h"
#include "support/TestPlatform.h"

#include <QSemaphore>

#include <gtest/gtest.h>

namespace {

// Runs one job to its end and tells what the awaiting side received.
struct Outcome {
    // Kept apart from the result, because an empty result is also what a dropped job delivers.
    bool finished = false;
    std::optional<int> result;
};

// The coroutine starts at the call and goes on after its returned task is discarded, so the
// outcome must outlive the job. The flag is set last, so a finished outcome already has its
// result.
QCoro::Task<> await(QCoro::Task<std::optional<int>> job, Outcome* outcome) {
    outcome->result = co_await std::move(job);
    outcome->finished = true;
}

} // namespace

TEST(BackgroundJobs, ACurrentJobHandsItsResultBack) {
    QObject owner;
    BackgroundJobs jobs(&owner);
    Outcome outcome;
    await(jobs.run(QStringLiteral("k"), BackgroundPools::utility(), [] { return 42; }), &outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.finished; }));
    EXPECT_EQ(outcome.result, 42);
}

TEST(BackgroundJobs, ANewerJobOfTheKindOrAGoneOwnerDropsTheResult) {
    QSemaphore release;
    auto blocked = [&release] {
        release.acquire();
        return 1;
    };

    auto owner = std::make_unique<QObject>();
    BackgroundJobs jobs(owner.get());
    Outcome older, newer, otherKind, superseded;
    await(jobs.run(QStringLiteral("scan"), BackgroundPools::utility(), blocked), &older);
    await(jobs.run(QStringLiteral("scan"), BackgroundPools::utility(), [] { return 2; }), &newer);
    await(jobs.run(QStringLiteral("other"), BackgroundPools::utility(), [] { return 3; }), &otherKind);
    await(jobs.run(QStringLiteral("apps.residual.x"), BackgroundPools::utility(), blocked), &superseded);
    // The argument works as a prefix: it reaches apps.residual.x and leaves scan and other alone.
    jobs.supersede(QStringLiteral("apps.residual."));
    // One permit for each of the two blocked jobs, given before the wait so that the blocked ones
    // cannot hold up the pool.
    release.release(2);
    ASSERT_TRUE(
        waitUntil([&] { return older.finished && newer.finished && otherKind.finished && superseded.finished; }));
    EXPECT_EQ(older.result, std::nullopt);
    EXPECT_EQ(newer.result, 2);
    EXPECT_EQ(otherKind.result, 3);
    EXPECT_EQ(superseded.result, std::nullopt);

    Outcome orphan;
    // This ticket follows the owner and not a kind, so starting another scan leaves it current.
    const JobTicket watch = jobs.watch();
    await(jobs.run(QStringLiteral("scan"), BackgroundPools::utility(), blocked), &orphan);
    EXPECT_TRUE(watch.isCurrent());
    // The owner goes while the job is still blocked; the awaiting side must still resume, with an
    // empty result.
    owner.reset();
    EXPECT_FALSE(watch.isCurrent());
    release.release();
    ASSERT_TRUE(waitUntil([&] { return orphan.finished; }));
    EXPECT_EQ(orphan.result, std::nullopt);
}
