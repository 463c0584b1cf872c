# Sourced by the test stages: runs a command once under each ANSI code page
# that the stand-in takes from the locale, the C locale (Windows-1252) and
# a UTF-8 locale, which every Linux user's is. The override is cleared so
# that the locale decides.
each_code_page() {
  local locale
  for locale in C C.UTF-8; do
    echo "--- under LC_ALL=$locale"
    (unset QIV_ANSI_CODE_PAGE && export LC_ALL="$locale" && "$@")
  done
}
