#!/usr/bin/env bash
# Installs what building, running or testing orvik needs and this machine lacks.
# Usage: tools/install-deps.sh [run|test]   (Debian; apt-get as root, or through sudo)
set -euo pipefail
purpose=${1:-run}

missing=()
need() {  # need <command-or-file> <package>
  if [[ $1 == /* ]]; then [[ -e $1 ]] || missing+=("$2")
  else command -v "$1" >/dev/null 2>&1 || missing+=("$2"); fi
}
need cmake cmake
need g++ g++
need make make
need gnatmake gnat
need /usr/include/zlib.h zlib1g-dev  # orvik-report reads gzip-compressed logs
need /usr/include/nettle/hmac.h nettle-dev  # and makes the pseudonyms of --anonymise with nettle's HMAC
if [[ $purpose == test ]]; then
  need /usr/include/gtest/gtest.h libgtest-dev
  need clang++ clang
  need clang-format clang-format
  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a' >/dev/null || missing+=(libclang-rt-dev)
  need groff groff
  need dpkg-deb dpkg-dev
  need /usr/include/jpeglib.h libjpeg-dev  # the test site's image library links against it
  need lintian lintian
  need /usr/sbin/logrotate logrotate
  need chattr e2fsprogs  # the append-only logs: chattr and lsattr
  need node nodejs
  need chromium chromium  # loads orvik-report's page headless
  # Real syslog daemons for the tests of the usage log sent to a central host.
  need /usr/sbin/rsyslogd rsyslog
  compgen -G '/usr/lib/*/rsyslog/omrelp.so' >/dev/null || missing+=(rsyslog-relp)
  need openssl openssl  # the certificates of the tests of RELP over TLS
fi

((${#missing[@]} == 0)) && exit 0
echo "Installing: ${missing[*]}"
sudo=()
if ((EUID != 0)); then
  command -v sudo >/dev/null 2>&1 || { echo "Please install as root: apt-get install ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
