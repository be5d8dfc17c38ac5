# Shared by the scripts: the repository root, installing what is missing from
# the distribution's packages, the builds, and the benchmarks' verdicts.
# shellcheck shell=sh

ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# Installs the Debian/Ubuntu packages named that are not installed yet.
ensure_packages() {
  missing=""
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
      missing="$missing $package"
    fi
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    as_root=""
  elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
  else
    echo "missing packages:$missing" >&2
    echo "install them as root (apt-get install$missing) or install sudo, then run this again" >&2
    exit 1
  fi
  echo "installing$missing" >&2
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
  # shellcheck disable=SC2086
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing >&2
}

# glyftool reads and writes PNG pictures through libpng.
BUILD_PACKAGES="g++ cmake make pkg-config libsdl2-dev libx11-dev libcli11-dev zlib1g-dev libpng-dev"
# glyftool rasterize draws outline fonts with FreeType.
BUILD_PACKAGES="$BUILD_PACKAGES libfreetype-dev"
# xwd, which takes the window tests' screenshots, comes with x11-apps.
# imagemagick reads glyftool's sheets and samples back in its tests, beside the
# window tests' screenshots.
# setfacl and getfacl, which the save tests use to give a font an ACL and read it back, come with acl.
# glyftool's tests read real fonts nobody here wrote (Unifont's .hex, the
# console fonts of console-setup) and check them with independent tools:
# hex2bdf from unifont-bin, bdf2psf, psfgettable from kbd, and X's own BDF
# reader bdftopcf (xfonts-utils) with pcf2bdf back, on xfonts-base's fonts.
TEST_PACKAGES="libgtest-dev xvfb xauth xdotool x11-utils x11-apps imagemagick acl
  unifont unifont-bin console-setup-linux bdf2psf kbd xfonts-base xfonts-utils pcf2bdf"
# gcc and g++ compile the C headers that glyftool export-c writes, as C99 and as C++.
TEST_PACKAGES="$TEST_PACKAGES gcc g++"
# xclip reads and fills the desktop's clipboard in the window tests.
TEST_PACKAGES="$TEST_PACKAGES xclip"
# strace kills the editors at a chosen write (and fails a chosen sync) in the
# save tests, and shows the order of a save's calls.
TEST_PACKAGES="$TEST_PACKAGES strace"
# The install test checks the desktop entry with desktop-file-validate
# (desktop-file-utils) and the fonts' file type with xmllint (libxml2-utils),
# builds the type's database with update-mime-database (shared-mime-info),
# asks GIO's gio (libglib2.0-bin) what type the fonts are and formats the
# manual pages with groff (groff-base).
TEST_PACKAGES="$TEST_PACKAGES desktop-file-utils libxml2-utils shared-mime-info libglib2.0-bin groff-base"
# rasterize is checked against otf2bdf on DejaVu Sans Mono and draws a
# Shift_JIS font from WenQuanYi Zen Hei.
TEST_PACKAGES="$TEST_PACKAGES otf2bdf fonts-dejavu-core fonts-wqy-zenhei"
# X's bitmap fonts that glyftool converts glyph for glyph as pcf2bdf reads
# them: proportional Helvetica, Terminus, the 2-byte-code fonts of Japan and
# China, and WenQuanYi's PCF of more than 32767 glyphs.
TEST_PACKAGES="$TEST_PACKAGES xfonts-75dpi xfonts-terminus xfonts-shinonome
  xfonts-intl-japanese xfonts-intl-chinese xfonts-wqy"

# export-c's and rasterize's fonts for the display libraries are tested on
# TrueType fonts of several designs: rasterize --fit on DejaVu, Liberation,
# Noto Mono and IPA Gothic.
TEST_PACKAGES="$TEST_PACKAGES fonts-liberation fonts-noto-mono fonts-ipafont-gothic"

# Installs the npm packages the tests run into build/npm, where they find
# them: lv_font_conv makes the LVGL fonts export-c's are checked against.
# Without npm the tests that need them say so and are skipped.
NPM_TEST_PACKAGES="lv_font_conv"
ensure_npm_packages() {
  if ! command -v npm >/dev/null 2>&1; then
    echo "npm is not installed: the tests that run $NPM_TEST_PACKAGES are skipped" >&2
    return 0
  fi
  missing=""
  for package in $NPM_TEST_PACKAGES; do
    [ -e "$ROOT/build/npm/node_modules/.bin/$package" ] || missing="$missing $package"
  done
  [ -z "$missing" ] && return 0
  echo "installing$missing with npm into build/npm" >&2
  # shellcheck disable=SC2086
  npm install --prefix "$ROOT/build/npm" --no-audit --no-fund $missing >&2
}

# The optimised build that users run: programs in build/bin.
build_release() {
  cmake -S "$ROOT" -B "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DGLYF_TESTS=OFF \
    -DGLYF_BIN_DIR="$ROOT/build/bin" >/dev/null
  cmake --build "$ROOT/build/release" -j "$JOBS" >/dev/null
}

# The build the tests run on, with AddressSanitizer and UndefinedBehaviorSanitizer.
build_sanitized() {
  cmake -S "$ROOT" -B "$ROOT/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DGLYF_SANITIZE=ON >/dev/null
  cmake --build "$ROOT/build/sanitize" -j "$JOBS"
}

# clang with libFuzzer and its sanitizer runtimes, for the fuzz targets.
FUZZ_PACKAGES="clang-14 libclang-rt-14-dev"

# The fuzz targets and the seed maker, built with clang in build/fuzz; only
# what they link is built (the SDL2 window programs are not, though configuring
# still needs libsdl2-dev).
build_fuzz() {
  CXX=clang++-14 cmake -S "$ROOT" -B "$ROOT/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGLYF_FUZZ=ON -DGLYF_TESTS=OFF -DGLYF_FUZZ_SECONDS="${GLYF_FUZZ_SECONDS:-30}" >/dev/null
  cmake --build "$ROOT/build/fuzz" -j "$JOBS" --target fuzz_targets
}

# judge LOW HIGH LIMIT: 1 when the whole spread LOW..HIGH of a figure is within
# LIMIT, 0 when all of it is past LIMIT, u when it crosses LIMIT, as noise
# then decides, not the program.
judge() { awk -v lo="$1" -v hi="$2" -v at="$3" 'BEGIN { print (hi + 0 <= at + 0) ? 1 : (lo + 0 > at + 0) ? 0 : "u" }'; }
# verdict_word OK: the benchmarks' word for judge's answer; anything else is a
# figure that could not be measured.
verdict_word() {
  case $1 in
    1) echo met ;;
    0) echo MISSED ;;
    u) echo "UNSETTLED (spread crosses budget)" ;;
    *) echo "NOT MEASURED" ;;
  esac
}
