#!/usr/bin/env bash
# Builds the Debian package of a configured and built tree (scripts/release.sh runs it):
#   packaging/make-deb.sh BUILD_DIR OUTPUT_DIR
# Whatever the project installs (`cmake --install` with DESTDIR) goes into the package,
# with the files Debian wants beside it: the copyright, the changelog, the README and docs/,
# compressed manual pages, md5sums, and Depends worked out from the shared libraries the
# executables link.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(realpath "$1")
output_dir=$2

control_in="$build_dir/packaging/control"
field() { sed -n "s/^$1: //p" "$control_in"; }
package=$(field Package)
version=$(field Version)
arch=$(field Architecture)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/marlox-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
DESTDIR=$root cmake --install "$build_dir" --prefix /usr >/dev/null

docs=$root/usr/share/doc/$package
install -d -m 0755 "$docs"
install -m 0644 "$here/copyright" "$docs/copyright"
# The README and the pages of docs/ that it and the programs' help refer to, laid out as in
# the repository and left uncompressed, so that their links to each other hold.
install -m 0644 "$here/../README.md" "$docs/README.md"
install -d -m 0755 "$docs/docs"
install -m 0644 "$here"/../docs/* "$docs/docs/"
# A native package keeps its Debian changelog as changelog.gz.
sed "s/@VERSION@/$version/" "$here/changelog.in" | gzip -9n >"$docs/changelog.gz"
if [ -d "$root/usr/share/man" ]; then
  find "$root/usr/share/man" -type f ! -name '*.gz' -exec gzip -9n {} +
fi

# Debian's modes: directories and executables 0755, everything else 0644.
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
find "$root/usr/bin" -type f -exec chmod 0755 {} +

# Depends, from the libraries the executables link (dpkg-shlibdeps reads debian/control).
mkdir -p "$scratch/shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" \
  >"$scratch/shlibs/debian/control"
depends=$(cd "$scratch/shlibs" && dpkg-shlibdeps -O "$root"/usr/bin/* | sed -n 's/^shlibs:Depends=//p')

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums"
installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
{
  sed -n '1,/^Description:/{/^Description:/!p}' "$control_in"
  echo "Installed-Size: $installed_size"
  echo "Depends: $depends"
  sed -n '/^Description:/,$p' "$control_in"
} >"$root/DEBIAN/control"
chmod 0644 "$root/DEBIAN/control"

mkdir -p "$output_dir"
deb="$output_dir/${package}_${version}_${arch}.deb"
# Owned by root, with the timestamps of SOURCE_DATE_EPOCH when it is set.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
fi
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "release: built $deb"
