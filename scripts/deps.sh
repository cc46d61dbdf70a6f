# Sourced by the entry scripts: installs, with apt-get, whatever the build and the tests need and
# the machine lacks. Does nothing when everything is there already.
velnari_packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  python3 python3-pyftpdlib
  openssl
  expect
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev fonts-dejavu-core
  iproute2
)

velnari_install_deps() {
  local missing=()
  local package
  for package in "${velnari_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
