<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pt_BR">
<context>
    <name>ProducaoAutomatizada</name>
    <message>
        <source>Data/hora do servidor é muito diferente do computador local.</source>
        <translation>Server date/time is very different from the local computer.</translation>
    </message>
</context>
<context>
    <name>BibliotecaTags</name>
    <message>
        <source>a tag não existe no mapa de tags do controlador %1</source>
        <translation>the tag is not in the tag map of controller %1</translation>
    </message>
    <message>
        <source>o valor não cabe numa tag do controlador %1</source>
        <translation>the value does not fit a tag of controller %1</translation>
    </message>
    <message>
        <source>o controlador %1 recusou o pedido</source>
        <translation>controller %1 refused the request</translation>
    </message>
    <message>
        <source>servidor de tags &quot;%1&quot; inválido ou mapa de tags ausente</source>
        <translation>invalid tag server &quot;%1&quot; or missing tag map</translation>
    </message>
    <message>
        <source>o controlador %1 recusou a conexão</source>
        <translation>controller %1 refused the connection</translation>
    </message>
    <message>
        <source>o controlador %1 não respondeu a tempo</source>
        <translation>controller %1 did not answer in time</translation>
    </message>
    <message>
        <source>o controlador %1 está inacessível pela rede</source>
        <translation>controller %1 cannot be reached over the network</translation>
    </message>
    <message>
        <source>a conexão com o controlador %1 caiu</source>
        <translation>the connection to controller %1 was lost</translation>
    </message>
    <message>
        <source>falha de comunicação com o controlador %1</source>
        <translation>communication failure with controller %1</translation>
    </message>
    <message>
        <source>nenhum servidor de tags parametrizado</source>
        <translation>no tag server configured</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao servidor de tags &quot;%1&quot;: %2.</source>
        <translation>Could not connect to tag server &quot;%1&quot;: %2.</translation>
    </message>
</context>
</TS>
