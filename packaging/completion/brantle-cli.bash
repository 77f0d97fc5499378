# bash completion for brantle-cli: commands, options, the days that have a daily file and the
# applications recorded in them. A new command needs an entry in the table below (and in
# _brantle-cli for zsh).

# Each command's own options, besides the global ones. Global: the loader sources this file
# inside a function.
declare -gA _brantle_cli_command_options=(
    [check]=""
    [export]="--from --to --app --query --jsonl --output"
    [search]="--app"
    [stats]="--all"
    [prune]="--older-than --dry-run"
    [replay]=""
)

# The data folder a command line points at: --data-directory, or the default one.
_brantle_cli_data_directory() {
    local i
    for ((i = 1; i < ${#COMP_WORDS[@]} - 1; i++)); do
        if [[ ${COMP_WORDS[i]} == --data-directory ]]; then
            local directory=${COMP_WORDS[i + 1]}
            printf '%s\n' "${directory/#\~/$HOME}"
            return
        fi
    done
    if [[ ${XDG_DATA_HOME:-} == /* ]]; then
        printf '%s\n' "$XDG_DATA_HOME/Velloran"
    else
        printf '%s\n' "$HOME/.local/share/Velloran"
    fi
}

# Today, then every day with a daily file, newest first.
_brantle_cli_days() {
    local file
    date +%F
    for file in "$(_brantle_cli_data_directory)"/Daily/[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9].md; do
        [[ -f $file ]] || continue
        file=${file##*/}
        printf '%s\n' "${file%.md}"
    done | sort -r
}

# The application ids found in the daily files' record lines.
_brantle_cli_apps() {
    local daily
    daily="$(_brantle_cli_data_directory)/Daily"
    [[ -d $daily ]] || return 0
    LC_ALL=C grep -hos '^<!-- zorvane-record {"app":{"bundleID":"[^"]*"' "$daily"/*.md 2>/dev/null |
        sed 's/.*"bundleID":"//; s/"$//' | sort -u
}

_brantle_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    case $prev in
        --data-directory)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        --output)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        --from | --to)
            mapfile -t COMPREPLY < <(compgen -W "$(_brantle_cli_days)" -- "$cur")
            return ;;
        --app)
            mapfile -t COMPREPLY < <(compgen -W "$(_brantle_cli_apps)" -- "$cur")
            return ;;
        --query)
            return ;;
        --older-than)
            mapfile -t COMPREPLY < <(compgen -W "30 90 365" -- "$cur")
            return ;;
    esac

    # The command is the first word that is neither an option nor an option's value.
    local command="" arguments=0 i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --data-directory | --output | --from | --to | --app | --query | --older-than) ((i++)) ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=$word; else ((arguments++)); fi ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--data-directory --help --version" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "${!_brantle_cli_command_options[*]}" -- "$cur")
        fi
        return
    fi
    if [[ $cur == -* || ($command != replay && $command != search) || $arguments -gt 0 ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${_brantle_cli_command_options[$command]} --data-directory --help" -- "$cur")
        return
    fi
    # replay's SCENARIO is a JSON file; search's QUERY is free text.
    if [[ $command == replay ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -X '!*.json' -- "$cur"; compgen -d -- "$cur")
    fi
}

complete -F _brantle_cli brantle-cli
