# bash completion for bezierview and bezierplot: their options, the options' values and
# the key names of --keys. Installed under both programs' names.

_bezierview_keynames() {
    local n names="Up Down Left Right PgUp PgDn Home End Ins Del Esc Enter Tab Backspace Space"
    for n in 1 2 3 4 5 6 7 8 9 10; do
        names+=" F$n Shift-F$n Ctrl-F$n Alt-F$n"
    done
    printf '%s\n' "$names"
}

# A key script is one word of several names: complete its last name, keeping the ones
# before it (and an opening quote) as they were typed.
_bezierview_complete_keys() {
    local cur=$1 before="" last=$1
    if [[ $cur == *" "* ]]; then
        before=${cur% *}" "
        last=${cur##* }
    elif [[ $cur == [\"\']* ]]; then
        before=${cur:0:1}
        last=${cur:1}
    fi
    local name
    COMPREPLY=()
    while IFS= read -r name; do
        COMPREPLY+=("$before$name")
    done < <(compgen -W "$(_bezierview_keynames)" -- "$last")
    compopt -o nospace 2>/dev/null
}

# The word being completed and the option before it; "--keys=Al" counts as "--keys" "Al".
_bezierview_words() {
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=""
    prevprev=""
    if ((COMP_CWORD > 0)); then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
    fi
    if ((COMP_CWORD > 1)); then
        prevprev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    if [[ $cur == "=" ]]; then
        cur=""
    elif [[ $prev == "=" ]]; then
        prev=$prevprev
        prevprev=""
    fi
}

_bezierview_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -"$1" -- "$2")
}

_bezierview() {
    local cur prev prevprev
    _bezierview_words
    case $prev in
        --device) mapfile -t COMPREPLY < <(compgen -W "auto headless window terminal" -- "$cur") ;;
        --adapter) mapfile -t COMPREPLY < <(compgen -W "vga ega ega64" -- "$cur") ;;
        --console) mapfile -t COMPREPLY < <(compgen -W "utf8 cp437" -- "$cur") ;;
        --keys) _bezierview_complete_keys "$cur" ;;
        --trace | --record) _bezierview_files f "$cur" ;;
        --frames | --svg) _bezierview_files d "$cur" ;;
        --record-delay) COMPREPLY=() ;;
        *)
            mapfile -t COMPREPLY < <(compgen -W "--device --keys --trace --frames --record
                --record-delay --svg --adapter --console --help --version" -- "$cur")
            ;;
    esac
}

_bezierplot() {
    local cur prev prevprev
    _bezierview_words
    case $prev in
        --renderer) mapfile -t COMPREPLY < <(compgen -W "mesh dots shade cells" -- "$cur") ;;
        --color | --front | --back) mapfile -t COMPREPLY < <(compgen -W "$(echo {0..15})" -- "$cur") ;;
        --adapter) mapfile -t COMPREPLY < <(compgen -W "vga ega ega64" -- "$cur") ;;
        --keys) _bezierview_complete_keys "$cur" ;;
        --img | --png | --svg | --trace | --img-to-png | --png-to-img) _bezierview_files f "$cur" ;;
        --passes | --ulines | --vlines | --curvestep) COMPREPLY=() ;;
        *)
            if [[ $prevprev == --img-to-png || $prevprev == --png-to-img ]]; then
                _bezierview_files f "$cur"
                return
            fi
            mapfile -t COMPREPLY < <(compgen -W "--renderer --color --front --back --passes
                --keys --ulines --vlines --curvestep --img --png --svg --img-to-png --png-to-img
                --adapter --trace --help --version" -- "$cur")
            ;;
    esac
}

complete -F _bezierview bezierview
complete -F _bezierplot bezierplot
