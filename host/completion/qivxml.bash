# bash completion for qivxml: its commands, each command's options, the
# types of --type, and file names for the operands.
_qivxml()
{
    local current="${COMP_WORDS[COMP_CWORD]}" previous="${COMP_WORDS[COMP_CWORD-1]}"
    local commands="register unregister run demo show list get set delete help"
    if [[ $COMP_CWORD -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$current"))
        return
    fi
    local objectOptions="--progid --module --quiet --help"
    local options
    case "${COMP_WORDS[1]}" in
        register|unregister) options="--quiet --help" ;;
        run) options="--keep-going $objectOptions" ;;
        show) options="--decoded --json $objectOptions" ;;
        list) options="--json $objectOptions" ;;
        get) options="--type --escaped --json $objectOptions" ;;
        set) options="--type --array $objectOptions" ;;
        delete) options="$objectOptions" ;;
        demo) options="--help" ;;
        help) COMPREPLY=($(compgen -W "$commands" -- "$current")); return ;;
        *) return ;;
    esac
    case "$previous" in
        --type|-t) COMPREPLY=($(compgen -W "string short long float double" -- "$current")); return ;;
        --progid) COMPREPLY=($(compgen -W "Qiv.Xml Calderway.ORN.Xml" -- "$current")); return ;;
        --module) COMPREPLY=($(compgen -f -- "$current")); return ;;
    esac
    if [[ "$current" == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$current"))
    else
        COMPREPLY=($(compgen -f -- "$current"))
    fi
}
complete -o filenames -F _qivxml qivxml
