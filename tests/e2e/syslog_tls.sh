# The lab machines' records carried to the central host over RELP in TLS, with real rsyslog
# daemons configured from the TLS deployment examples and certificates of an authority this test
# makes: a lab machine whose certificate the authority signed for a lab name is heard, its records
# arriving whole; a lab machine with a certificate the authority did not sign, or signed for a name
# that is no lab machine's, is refused and its records never arrive; a central host whose
# certificate names another host is sent nothing; and what the lab machine puts on the wire is
# TLS, never a record in clear.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/syslog_lib.sh"

openssl=$(command -v openssl)
if [ -z "$openssl" ]; then
  echo "$e2e_name: openssl is needed (tools/install-deps.sh test)" >&2
  exit 1
fi
perl=$(command -v perl)

host=lab-pc-03.lab.orvik.test
socket=$syslog_root/lab/orvik/log
tls=$e2e_root/tls
mkdir -p "$tls"

# make_authority DIR: a certificate authority, DIR/ca.pem and DIR/ca.key.
make_authority() {
  mkdir -p "$1"
  "$openssl" req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=orvik test authority $(basename "$1")" \
    -keyout "$1/ca.key" -out "$1/ca.pem" >>"$tls/openssl.out" 2>&1 || { cat "$tls/openssl.out" >&2; exit 1; }
}

# make_cert AUTHORITY DIR ROLE NAME: DIR/ROLE.pem and DIR/ROLE.key, for host NAME (as its common
# name and subjectAltName), signed by AUTHORITY; DIR/ca.pem is the site's authority, $tls/site.
make_cert() {
  local authority=$1 dir=$2 role=$3 name=$4
  mkdir -p "$dir"
  cp "$tls/site/ca.pem" "$dir/ca.pem"
  printf 'subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth,clientAuth\n' "$name" >"$dir/$role.ext"
  { "$openssl" req -newkey rsa:2048 -nodes -subj "/CN=$name" -keyout "$dir/$role.key" -out "$dir/$role.csr" &&
    "$openssl" x509 -req -days 2 -in "$dir/$role.csr" -CA "$authority/ca.pem" -CAkey "$authority/ca.key" \
      -CAcreateserial -extfile "$dir/$role.ext" -out "$dir/$role.pem"; } >>"$tls/openssl.out" 2>&1 ||
    { cat "$tls/openssl.out" >&2; exit 1; }
}

make_authority "$tls/site"
make_authority "$tls/other"
make_cert "$tls/site" "$tls/central" central central.orvik.test
make_cert "$tls/site" "$tls/lab" lab "$host"
make_cert "$tls/site" "$tls/impostor" central impostor.orvik.test
make_cert "$tls/other" "$tls/unsigned" lab lab-pc-66.lab.orvik.test
make_cert "$tls/site" "$tls/laptop" lab laptop.students.orvik.test

# fresh_lab TLS-DIR HOST: the lab daemon anew, with the certificate of TLS-DIR and an empty queue.
fresh_lab() {
  stop_lab
  rm -rf "$syslog_root/lab/work"
  mkdir -p "$syslog_root/lab/work"
  lab_tls_dir=$1
  start_lab "$socket" "$2" "$central_port"
}

central_tls_dir=$tls/central
tls_lab_peer='*.lab.orvik.test'
start_central local3

begin_case 'a lab machine the authority signed for a lab name: 200 records arrive whole over TLS'
fresh_lab "$tls/lab" "$host"
expect_200_records "$socket" "$host" " over TLS"
end_case

begin_case 'lab machines the central host does not permit are refused: their records never arrive'
# Each as a machine of its own, its queue trying every second for 6 s; the central host logs why it
# refused it. Then a permitted machine's record, sent after them, arrives, and still none of theirs.
for rogue in 'unsigned|lab-pc-66.lab.orvik.test|unable to get local issuer certificate|a lab name, certificate of another authority' \
             'laptop|laptop.students.orvik.test|no permited name found|the authority'"'"'s certificate, not a lab name'; do
  IFS='|' read -r dir name reason label <<<"$rogue"
  seen=$(wc -c <"$syslog_root/central/err")
  fresh_lab "$tls/$dir" "$name"
  send_records "$socket" "rogue-$dir" 1 20
  sleep 6
  grep -q "rogue-$dir" "$central_file" && fail "records of a lab machine with $label arrived"
  tail -c +$((seen + 1)) "$syslog_root/central/err" >"$case_dir/refusals-$dir"
  grep -qF "$reason" "$case_dir/refusals-$dir" ||
    fail "the central host did not refuse the lab machine with $label for '$reason': $(tail -n 2 "$case_dir/refusals-$dir")"
  printf '  %s: refused %d times in 6 s (%s)\n' "$label" "$(grep -cF "$reason" "$case_dir/refusals-$dir")" "$reason"
done
fresh_lab "$tls/lab" "$host"
send_records "$socket" after-rogues 1 1
wait_for_lines "$central_file" 201 || fail 'the permitted machine was not heard after the refused ones'
check_records "$host" after-rogues 1 1 "$central_file"
grep -q ' rogue-' "$central_file" && fail 'records of a refused lab machine arrived'
end_case

begin_case 'a central host whose certificate names another host is sent nothing, and stops the forwarding'
# rsyslog disables the forwarding for good on a certificate with another name, until the lab
# daemon is restarted: the records it held then are dropped, not kept. Those sent after the
# restart reach the real central host.
stop_central
saved_file=$central_file
central_file=$case_dir/impostor.log
central_precise_file=$case_dir/impostor-precise.log
central_tls_dir=$tls/impostor
start_central local3 "$central_port"
seen=$(wc -c <"$syslog_root/lab/err")
fresh_lab "$tls/lab" "$host"
send_records "$socket" to-impostor 1 50
sleep 6
[ ! -s "$central_file" ] || fail "the impostor received $(wc -l <"$central_file") records"
tail -c +$((seen + 1)) "$syslog_root/lab/err" | grep -q "no permited name found', peer is 'DNSname: impostor.orvik.test; ' - DISABLING action" ||
  fail "the lab machine did not refuse the impostor: $(tail -n 2 "$syslog_root/lab/err")"
stop_central
central_file=$saved_file
central_precise_file=$syslog_root/central/usage-precise.log
central_tls_dir=$tls/central
start_central local3 "$central_port"
restart_lab
send_records "$socket" after-impostor 1 10
wait_for_lines "$central_file" 201 30 && sleep 2
check_records "$host" after-impostor 1 10 "$central_file"
printf '  the impostor got nothing; of the 50 records it was offered, %d reached the real host after the lab restart\n' \
  "$(grep -c ' to-impostor ' "$central_file")"
end_case

begin_case 'on the wire, the lab machine speaks TLS: a listener that is no TLS server gets a handshake, no record'
stop_central
# A plain listener on the central host's port keeps what the lab machine sends in its first seconds.
"$perl" -MIO::Socket::INET -e '
  my $server = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => $ARGV[0], Listen => 5, ReuseAddr => 1)
    or die "cannot listen: $!";
  open(my $out, ">", $ARGV[1]) or die;
  binmode $out;
  local $SIG{ALRM} = sub { exit 0 };
  alarm 8;
  while (my $client = $server->accept) {
    while (sysread($client, my $bytes, 65536)) { syswrite($out, $bytes) }
  }' "$central_port" "$case_dir/wire" &
listener=$!
for i in $(seq 1 50); do listening "$central_port" && break; sleep 0.1; done
fresh_lab "$tls/lab" "$host"
send_records "$socket" clear-text 1 5
wait "$listener"
[ -s "$case_dir/wire" ] || fail 'the lab machine sent nothing to the listener'
first=$(head -c 1 "$case_dir/wire" | od -An -tx1 | tr -d ' ')
[ "$first" = 16 ] || fail "the lab machine's first byte is 0x$first, not a TLS handshake (0x16)"
grep -aq 'clear-text\|orvik\[' "$case_dir/wire" && fail 'a record went out in clear'
printf '  the listener got %d bytes, a TLS handshake\n' "$(wc -c <"$case_dir/wire")"
end_case

finish_tests
