/*
 * Gives the message texts of the IP Helper result codes, the buffer sizes the adapter,
 * interface-table and per-adapter exchanges ask for, and a fixed GUID text derived from a seed by
 * two byte-wise hashes.
 */
#include "platform/IpHelper.h"

#include <cstdio>
#include <cstring>

namespace velnari {

std::string TIpHelper::ErrorText(std::uint32_t code) const { return IpErrorText(code); }

std::string IpErrorText(std::uint32_t code) {
  switch (code) {
    case ip_error::Success: return "L'opération a réussi.";
    case ip_error::FileNotFound: return "Le fichier spécifié est introuvable.";
    case ip_error::InvalidData: return "Les données ne sont pas valides.";
    case ip_error::GenFailure: return "Un périphérique attaché au système ne fonctionne pas correctement.";
    case ip_error::NotSupported: return "Cette demande n'est pas prise en charge.";
    case ip_error::InvalidParameter: return "Paramètre incorrect.";
    case ip_error::BufferOverflow: return "Le nom de fichier est trop long.";
    case ip_error::InsufficientBuffer: return "La zone de données passée à un appel système est insuffisante.";
    case ip_error::ProcNotFound: return "La procédure spécifiée est introuvable.";
    case ip_error::NoData: return "Le canal de communication est en cours de fermeture.";
    // Any other code falls through to a numbered text: 999 gives "Erreur 999.".
    default: return "Erreur " + std::to_string(code) + ".";
  }
}

std::uint32_t AdapterChainSize(std::size_t adapters) {
  // Each adapter record counts AdapterInfoSize bytes, so three adapters need 1920.
  return static_cast<std::uint32_t>(adapters) * TIpHelper::AdapterInfoSize;
}

std::uint32_t InterfaceTableSize(std::size_t entries) {
  // The table always has room for one entry, as the library's structure does.
  const std::size_t counted = entries == 0 ? 1 : entries;
  return TIpHelper::InterfaceInfoHeaderSize +
         static_cast<std::uint32_t>(counted) * TIpHelper::InterfaceEntrySize;
}

std::uint32_t PerAdapterInfoSize(std::size_t servers) {
  // Zero servers still count one address string, as the interface table counts one entry: 12 + 40
  // = 52 bytes, and three servers need 132.
  return TIpHelper::PerAdapterInfoHeaderSize +
         static_cast<std::uint32_t>(servers == 0 ? 1 : servers) * TIpHelper::AddrStringSize;
}

namespace {

std::uint64_t Fnv1a(const std::string& text, std::uint64_t basis) {
  std::uint64_t hash = basis;
  for (unsigned char c : text) {
    // Each byte is xored in and the hash then multiplied by the constant, so the same text and
    // basis always give the same value.
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

}  // namespace

std::string StableGuidText(const std::string& seed) {
  const std::uint64_t high = Fnv1a(seed, 0xCBF29CE484222325ull);
  // Another basis and an extended seed keep the low half from repeating the high half.
  const std::uint64_t low = Fnv1a(seed + "/velnari", 0x84222325CBF29CE4ull);
  char text[40];
  // The groups take the top 32 and next 16 bits of the high hash, its low 12 bits, 14 bits of the
  // low hash and its low 48 bits; the 38 characters and the terminator fit in 40.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF),
                // Version 5 and the RFC 4122 variant: a name-based identifier.
                static_cast<unsigned>((high & 0x0FFF) | 0x5000),
                static_cast<unsigned>(((low >> 48) & 0x3FFF) | 0x8000),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

std::string InterfaceNameOfGuid(const std::string& guid) { return "\\DEVICE\\TCPIP_" + guid; }

}  // namespace velnari
