// The dual interfaces that the recognizer servers' type libraries share,
// and the order in which a server lists them with its own: a page server's
// type library holds the shared page recognizer interface, the server's
// recognizer interface, the shared profile and page profile interfaces and
// the server's page profile interface; a zone server's likewise with the
// zone interfaces (ComServer.h, ServerTable::interfaces). Each shared id is
// written here once, so that every server registers it alike.
//
// Cost: none at run time; the lists are constant data.
#pragma once

#include <array>
#include <cstddef>

#include "tarn/platform/ComServer.h"

namespace Tarn::com_edge {

using tarn::com::ServerInterface;

inline constexpr ServerInterface kPageRecognizerInterface{L"{9AC3653F-233B-45DC-90C2-93D123B150A3}",
                                                          L"ICvnPageRecognizer"};
inline constexpr ServerInterface kRecogProfileInterface{L"{E5F4B606-289B-4EAE-9461-65F68BDEFCA4}", L"ICvnRecogProfile"};
inline constexpr ServerInterface kPageRecogProfileInterface{L"{5A855C32-6956-4A2F-B372-32E3C5EE651E}",
                                                            L"ICvnPageRecogProfile"};
inline constexpr ServerInterface kZoneRecognizerInterface{L"{6BEC6E54-DED8-4C4D-98B9-3799A4366A0F}",
                                                          L"ICvnZoneRecognizer"};
inline constexpr ServerInterface kZoneRecogProfileInterface{L"{1A8E5D4B-E195-4488-825B-C720C5E560BA}",
                                                            L"ICvnZoneRecogProfile"};

// A page server's interfaces around its own recognizer and profile ones.
constexpr std::array<ServerInterface, 5> PageServerInterfaces(ServerInterface recognizer, ServerInterface profile) {
  return {kPageRecognizerInterface, recognizer, kRecogProfileInterface, kPageRecogProfileInterface, profile};
}

// The zone interfaces that follow a page server's in a server of both.
constexpr std::array<ServerInterface, 4> ZoneServerInterfaces(ServerInterface recognizer, ServerInterface profile) {
  return {kZoneRecognizerInterface, recognizer, kZoneRecogProfileInterface, profile};
}

template <std::size_t N, std::size_t M>
constexpr std::array<ServerInterface, N + M> Joined(const std::array<ServerInterface, N>& first,
                                                    const std::array<ServerInterface, M>& second) {
  std::array<ServerInterface, N + M> all{};
  for (std::size_t i = 0; i < N; ++i) all[i] = first[i];
  for (std::size_t i = 0; i < M; ++i) all[N + i] = second[i];
  return all;
}

}  // namespace Tarn::com_edge
