// Shared helpers of the recording tests: synthetic host frames, error texts,
// writes under a file-size limit and a little-endian byte builder for expected
// layouts. Temporary folders and
// file bytes come from testing/temp_dir.h.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "links/orb_file_records.h"
#include "platform/exception.h"
#include "processing/frame_records.h"
#include "testing/messages.h"

namespace orb::recording_test {

// A recorded block's sample counter (the last Imp_DP counter, block offset 132).
inline std::uint32_t SampleCounter(const TORBDataBlock& Block) { return Block.DSP_Part.Imp_DP[kSubSamples - 1]; }

// A frame whose every byte depends on its number n; the path counters grow
// by 25 per frame so that sample searches have something to find.
inline void FillFrame(t_host2term& f, std::uint32_t n) {
  auto* p = reinterpret_cast<std::uint8_t*>(&f);
  for (std::size_t i = 0; i < sizeof f; ++i) p[i] = static_cast<std::uint8_t>((i * 31u + n * 7u + (i >> 11)) & 0xFF);
  f.dsp_data.version = 0x0A0B0C0Du;
  for (int j = 0; j < kSubSamples; ++j) f.dsp_data.dsp_save.Imp_DP[j] = n * 25u + static_cast<std::uint32_t>(j) + 1;
}

inline std::unique_ptr<t_host2term> MakeFrame(std::uint32_t n) {
  auto f = std::make_unique<t_host2term>();
  FillFrame(*f, n);
  return f;
}

// Runs body in a child process whose files may grow to at most limit bytes
// (a write past it fails with EFBIG instead of killing the process); the
// child's exit code is body's result, 30 when body raised. Nothing when no
// child could be started or it did not end normally.
inline std::optional<int> ExitCodeUnderFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    int code = 30;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

// The message of the exception that f raises.
inline std::string ErrorOf(const std::function<void()>& f) { return test::MessageOf(f); }

// Appends values byte by byte, lowest byte first.
struct LeBytes {
  std::vector<std::uint8_t> b;
  LeBytes& u8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  LeBytes& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  LeBytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  LeBytes& u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32)); }
  LeBytes& f64(double v) { return u64(std::bit_cast<std::uint64_t>(v)); }
  LeBytes& text(const std::string& s) {
    for (char c : s) u8(static_cast<std::uint8_t>(c));
    return *this;
  }
  // A string[N] field: length byte, the bytes, zero padding.
  LeBytes& shortstr(const std::string& raw, std::size_t n) {
    u8(static_cast<std::uint8_t>(raw.size()));
    text(raw);
    return zeros(n - raw.size());
  }
  LeBytes& zeros(std::size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  LeBytes& fill(std::uint8_t v, std::size_t n) {
    b.insert(b.end(), n, v);
    return *this;
  }
  LeBytes& bytes(const void* p, std::size_t n) {
    auto* q = static_cast<const std::uint8_t*>(p);
    b.insert(b.end(), q, q + n);
    return *this;
  }
};

}  // namespace orb::recording_test
