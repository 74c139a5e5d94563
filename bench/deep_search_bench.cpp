// Times the deep search engine's name search against fd (`fdfind -uu -i QUERY FOLDER`, or `find FOLDER -iname
// '*QUERY*'` where fd is not installed) over one folder, in the same run. The last line gives the median of the
// per-round ratios of our time to the peer's.
//
//   deep_search_bench [FOLDER] [QUERY] [RUNS]      (defaults: /usr, lib, 5)
//
// A first round warms the cache; the counted rounds run both in turn.
#include "BenchSupport.h"
#include "disk/DeepSearchEngine.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using BenchSupport::median;
using BenchSupport::runCommand;
using BenchSupport::timedRounds;

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/usr";
    const std::string query = argc > 2 ? argv[2] : "lib";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const QString root = QString::fromStdString(folder);
    const QString text = QString::fromStdString(query);
    // No item or time limit gets in the way of a whole walk here; the findings cap is the search flow's.
    const DeepSearchEngine::Limits limits{1200, std::numeric_limits<qint64>::max(), 1e9};
    const DeepSearchEngine engine;

    const bool hasFd = runCommand({"fdfind", "--version"});
    const std::vector<std::string> peer = hasFd ? std::vector<std::string>{"fdfind", "-uu", "-i", query, folder}
                                                : std::vector<std::string>{"find", folder, "-iname", "*" + query + "*"};
    MalwareScanResult result;
    bool peerRan = true;
    const std::vector<std::vector<double>> seconds = timedRounds(
        {[&] { result = engine.search({root}, text, limits); }, [&] { peerRan = runCommand(peer) && peerRan; }}, runs);
    const std::vector<double>& ours = seconds[0];
    const std::vector<double>& theirs = seconds[1];
    if (!peerRan) {
        std::fprintf(stderr, "%s did not run\n", peer[0].c_str());
        return 1;
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / theirs[i]);
    std::printf("folder %s, query \"%s\": %lld items, %lld matches\n", folder.c_str(), query.c_str(),
                static_cast<long long>(result.scannedFilesCount), static_cast<long long>(result.totalMatchesCount));
    std::printf("search: %.3f s (median of %d)\n", median(ours), runs);
    std::printf("%s: %.3f s (median of %d)\n", hasFd ? "fd -uu -i" : "find -iname", median(theirs), runs);
    std::printf("ratio search/fd: %.2f\n", median(ratios));
    return 0;
}
