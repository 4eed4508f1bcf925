#pragma once
// SendSMS against each peer in adjacent pairs. In every repetition, for each peer in
// turn, one batch of ours and one of the peer run back to back, ours first in even
// repetitions and second in odd ones: both halves of a pair see the same moment of
// the machine, and neither side always runs just after the other. The ratio of a
// pair is ours / theirs, and the spread of those ratios is the result.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct PairedFigures {
  std::vector<double> ours;    // our figure in each pair with this peer
  std::vector<double> theirs;  // the peer's figure in the same pairs
  std::vector<double> ratios;  // ours[i] / theirs[i]
};

// measure(client) runs one batch of that client and returns its figure (time per
// call, or calls per second). Figures by peer.
inline std::map<std::string, PairedFigures> RunPairs(const std::string& ours, const std::vector<std::string>& peers,
                                                     int repetitions,
                                                     const std::function<double(const std::string&)>& measure) {
  std::map<std::string, PairedFigures> figures;
  for (int rep = 0; rep < repetitions; ++rep) {
    for (const std::string& peer : peers) {
      double mine = 0;
      double theirs = 0;
      if (rep % 2 == 0) {
        mine = measure(ours);
        theirs = measure(peer);
      } else {
        theirs = measure(peer);
        mine = measure(ours);
      }
      PairedFigures& pair = figures[peer];
      pair.ours.push_back(mine);
      pair.theirs.push_back(theirs);
      if (theirs > 0) pair.ratios.push_back(mine / theirs);
    }
  }
  return figures;
}

}  // namespace bench
